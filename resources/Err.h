#pragma once
// Base of the storage and sound libraries' exceptions: thrown by value, caught
// by reference. Derived errors override both texts.

class err_e {
public:
    err_e() = default;
    err_e(const err_e&) = default;
    err_e& operator=(const err_e&) = default;
    virtual ~err_e() = default;

    // Both texts stay valid while the exception object lives.
    virtual const char* GetCategory() const { return "UnknownError"; }
    virtual const char* GetMessage() const { return "UnknownError"; }
};
