#pragma once
#include <string>

namespace Kavo {

// A listener may delete the control (or the dialog holding it) from any of
// these calls: the control touches nothing of itself once a call returns.
class EditListener {
public:
    // Enter was pressed.
    virtual void EditTextEntered(int id, const std::string& text) { (void)id, (void)text; }
    virtual bool AllowKey(int id, int key) { return (void)id, (void)key, true; }
    virtual bool AllowChar(int id, char c) { return (void)id, (void)c, true; }
    virtual bool AllowText(int id, const std::string& newText) {
        return (void)id, (void)newText, true;
    }

protected:
    ~EditListener() = default;
};

}  // namespace Kavo
