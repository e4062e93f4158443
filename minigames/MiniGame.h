#pragma once
// The contract between the board screen and the minigame it hosts between
// two levels. A minigame is a screen widget with MiniGame mixed in; the board
// never adds it to the widget tree but owns it, forwards its own ticks, draws
// and mouse events through these slots (in the board's coordinates), and
// learns through MiniGameListener when the game is over.
//
// Order the board keeps: the factory builds the game and runs its enter hook
// (room games: the board calls Start later), then the board sets listener.
// Skip: the board sets finishedBySkip, then calls Skip. After the end the
// board calls Stop, sets closing, and may still call Update and Draw until it
// deletes the game.

namespace Kavo {

class Graphics;

class MiniGameListener {
public:
    virtual ~MiniGameListener() = default;
    // The game is over, solved or skipped; sent once.
    virtual void OnMiniGameFinished() {}
    // The finish effect has played far enough (the picture puzzles: their
    // finishing particles reached 0.7 of their life, not after a skip).
    virtual void OnFinishEffectShown() {}
};

class MiniGame {
public:
    MiniGame() = default;
    MiniGame(const MiniGame&) = delete;
    MiniGame& operator=(const MiniGame&) = delete;
    virtual ~MiniGame() = default;

    virtual void Start() {}
    virtual void Stop() {}
    virtual void Draw(Graphics* g) { (void)g; }
    // One tick of 10 ms.
    virtual void Update() {}
    // Smooth motion between ticks; the fractions add up to one per tick.
    virtual void UpdateF(float fraction) { (void)fraction; }
    virtual void MouseMove(int x, int y) { (void)x, (void)y; }
    // Click code: above 0 the left button with its click count, below 0 the
    // right button, 3 the middle button.
    virtual void MouseUp(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
    virtual void MouseDown(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
    virtual void MouseDrag(int x, int y) { (void)x, (void)y; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void KeyUp(int key) { (void)key; }
    // The longest a game's finishing show runs, in updates: a scene that
    // never ends (a damaged or edited file) is cut off then, so the game
    // still ends. The shipped shows end well before.
    static constexpr int kFinishShowTickLimit = 2000;

    // Finish at once; games override it and may call this one.
    virtual void Skip() { finishedBySkip = true; }
    virtual void Hint() {}

    // The one way a game reports its end: at most once in the game's life,
    // and only to a listener that is set.
    void ReportFinished();
    bool FinishReported() const { return mFinishReported; }

    // Only the hidden-object game sets it: the board then leaves out its own
    // background while the game is not closing.
    bool coversWholeScreen = false;
    // Set by the board when it stops the game.
    bool closing = false;
    // Set by the board's skip button just before Skip.
    bool finishedBySkip = false;
    // The board; not owned.
    MiniGameListener* listener = nullptr;

private:
    bool mFinishReported = false;
};

}  // namespace Kavo
