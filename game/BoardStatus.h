#pragma once
// What the application and the in-game menu ask of the board screen; the
// board screen implements it.
namespace Kavo {

class BoardStatus {
public:
    virtual ~BoardStatus() = default;
    // The board's state (13 and 14: a story dialog fades in or shows its pages).
    virtual int GetBoardState() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // A level is in play: the playing state, the level not ended.
    virtual bool IsLevelRunning() const = 0;
    // A level start whose name banner is about to open or still shown.
    virtual bool IsLevelNameDue() const { return false; }
};

}  // namespace Kavo
