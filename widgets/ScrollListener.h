#pragma once

namespace Kavo {

class ScrollListener {
public:
    virtual void ScrollPosition(int id, double position) { (void)id, (void)position; }

protected:
    ~ScrollListener() = default;
};

}  // namespace Kavo
