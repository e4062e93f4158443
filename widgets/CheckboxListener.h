#pragma once

namespace Kavo {

class CheckboxListener {
public:
    virtual void CheckboxChecked(int id, bool checked) { (void)id, (void)checked; }

protected:
    ~CheckboxListener() = default;
};

}  // namespace Kavo
