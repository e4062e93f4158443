#pragma once
// The screen machinery the three picture puzzles share: the board with a
// thumbnail of the finished picture beside it, music, sounds and tips, and
// when the board is solved the whole picture, a particle scene, a fade-out
// and the report to the board screen. PuzzleScreen<Board> holds it once;
// PuzzleWidjet_t, PuzzleAnyWidjet_t and P15Widjet_t (PuzzleScreens.h) add
// what differs.
#include <memory>
#include <string>

#include "effects/ParticleSystemListener.h"
#include "effects/Picture.h"
#include "minigames/MiniGameScreen.h"
#include "minigames/PuzzleParts.h"

namespace Kavo {

class Image;
class MemoryImage;
class ParticleSystem;
class UiLoader;
class Widget;
struct PuzzleDefinition;

// Told of flips; no puzzle screen needs them.
class EffectFlipListener {
public:
    virtual ~EffectFlipListener() = default;
};

template <class Board>
class PuzzleScreen : public MiniGameScreen,
                     public PuzzleListener,
                     public EffectFlipListener,
                     public ParticleSystemListener {
public:
    PuzzleScreen();
    ~PuzzleScreen() override;

    // Keeps the definition, loads its picture and thumbnail and deals the
    // board. False (with a debug output line) when the game cannot be
    // played: no picture, or a grid the board refuses.
    bool LoadDefinition(const PuzzleDefinition& def);

    void OnEnter() override;
    void OnLeave() override;
    void Update() override;
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;
    // Solves the board at once; nothing once it is solved or fading out.
    void Skip() override;

    void OnSelected() override;
    void OnMoved() override;
    void OnComplete() override;
    void OnEmitterProgress(int emitterIndex, float progress) override;
    // Any dialog's button (the tip's): the tip closes.
    void DialogButtonClicked(int dialogId, int buttonId) override;
    void DumpState(std::string& controls) override;

    // Tip, closing and sounds go through these, so the game's rules for them
    // stay in one place.
    virtual void ShowTip(int tip, int x, int y, bool force, bool arrow);
    virtual void CloseTip();
    virtual void PlaySound(const char* name);

    const PuzzleDefinition* definition = nullptr;
    Board board;
    std::unique_ptr<MemoryImage> picture;
    MemoryImage* postcardShadow = nullptr;  // not owned
    FadingPicture fullPicture;
    FadingPicture pictureShadow;
    FadingPicture thumbnail;
    int phase = 0;  // 0 playing, 1 fading out, 2 finished
    std::unique_ptr<ParticleSystem> finishEffect;
    int finishTicks = 0;  // updates the finish effect has run
    std::unique_ptr<UiLoader> description;
    Widget* doneControl = nullptr;
    Widget* skipControl = nullptr;
    bool moved = false;
    bool introTipShown = false;
    bool progressReported = false;
    bool turning = false;
    int tickCount = 0;

protected:
    // The rules tip shown once the board has faded in.
    virtual int RulesTip() const = 0;
    // The fifteen board closes the open tip before it shows another.
    virtual bool ClosesTipFirst() const { return false; }
    // Why the board refuses the definition's grid ("" when it does not).
    virtual std::string BoardProblem(Image* pic, const PuzzleDefinition& def) const = 0;
    // The dump's name for the kind of board.
    virtual const char* BoardKind() const = 0;
    bool Solved() const { return board.state == 2; }
};

}  // namespace Kavo
