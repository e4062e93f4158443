#pragma once

namespace Kavo {

class SliderListener {
public:
    // value 0..1
    virtual void SliderValueChanged(int id, double value) { (void)id, (void)value; }

protected:
    ~SliderListener() = default;
};

}  // namespace Kavo
