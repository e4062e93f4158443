#pragma once

namespace Kavo {

class ListListener {
public:
    virtual void ListClicked(int id, int line, int clickCount) {
        (void)id, (void)line, (void)clickCount;
    }
    // The list left the manager.
    virtual void ListClosed(int id) { (void)id; }
    // -1 means no line.
    virtual void ListHiliteChanged(int id, int oldLine, int newLine) {
        (void)id, (void)oldLine, (void)newLine;
    }

protected:
    ~ListListener() = default;
};

}  // namespace Kavo
