#pragma once
// The tree game without its screen. The pointer is a flying girl; blue and
// yellow pollen float along fixed paths, two kinds of insect cross along
// others. The girl picks up pollen of one colour by touching it, carries the
// load as a trail of dots and empties it into the jar of that colour over the
// jar's drop spot; an insect that touches her knocks the load off. Five full
// loads fill a jar; both jars full ends the game.
//
// Paths come from the process-wide trajectory set ("Pollen0".."Pollen19",
// "Insect1_0".."Insect1_4"); spawning and scattering draw from the
// framework's Rand. Timing is in update ticks. Main thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "effects/AnimObject2.h"
#include "effects/DrawObject.h"
#include "effects/Picture.h"
#include "game/ProgressBar.h"
#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class MemoryImage;
class Particle2;
class TrajectoryAnimObject;
class TrajectorySet;
struct Trajectory;

// Colour 0 belongs to the blue jar, 1 to the yellow one; it is also the
// pollen's cell in its sprite and its column in IMAGE_POLLEN.
enum class PollenColour : int { Blue = 0, Yellow = 1, None = 2 };

// One kind of flying object: 0 pollen, 1 and 2 the two insects.
struct FlyerKind {
    // Looks up path j by the format and j for j = 0 .. pathCount - 1; names
    // not found are skipped, and so is a path that cannot be flown (a total
    // length of 0 or less, or not a number).
    void FindPaths(const TrajectorySet* set);

    int interval = 0;  // ticks between spawn events
    AnimObject2 templateAnim;
    std::string animFile;
    MemoryImage* image = nullptr;     // resources, not owned
    MemoryImage* mirrored = nullptr;  // for paths that start left of the screen
    std::vector<Trajectory*> paths;   // not owned
    std::string pathFormat;
    int pathCount = 0;
    int maxPerSpawn = 0;
    float speedFactor = 0;  // speed = factor x the path's length
};

struct PollenDot {
    float x = 0, y = 0;
    float targetX = 0, targetY = 0;
    bool visible = false;
};

// The load the girl carries: up to ten dots hanging below her.
class PollenTrail {
public:
    static constexpr int kDots = 10;
    static constexpr float kNoPosition = -1000.0f;

    PollenTrail();
    void Add(float n);
    void Clear();
    // The first call puts the dots in a column below the point; later ones
    // swing them after the move.
    void SetPosition(float x, float y);
    void Follow();
    // Every update: each dot an twentieth of the way to its place.
    void Ease();
    void Draw(Graphics* g);

    float count = 0;
    float capacity = 10.0f;
    float x = kNoPosition, y = kNoPosition;
    float dx = 0, dy = 0;
    PollenColour colour = PollenColour::None;
    std::array<PollenDot, kDots> dots;
};

// The figure that stands for the pointer, with a shine for a full load and
// wing sparkles every 50 ticks.
class GreatGirl {
public:
    GreatGirl();
    void SetPosition(int x, int y);
    void SetColour(PollenColour colour);
    void SetShine(bool on);
    void Update();
    void SpawnWings();
    void UpdateF(float fraction);
    void Draw(Graphics* g);

    int x = 0, y = 0;
    int wingCounter = 0;
    FadingPicture girl;
    FadingPicture shine;
    ObjectsManager wings;
};

// What the game tells its screen.
class TreeGameEvents {
public:
    virtual ~TreeGameEvents() = default;
    virtual void PlaySound(const char* name) = 0;
    // Step 5 of the update counted a tick.
    virtual void OnTickCounted() {}
    // A pollen was taken (before its sound).
    virtual void OnPollenTaken() {}
    // A load reached the spot of its colour (before the bursts).
    virtual void OnDelivery() {}
};

// The rules and every object of one tree game.
class TreeGame : public StuffValueListener {
public:
    static constexpr int kMaxPollen = 10;
    static constexpr int kMaxInsects = 5;
    static constexpr int kLoadsPerJar = 5;
    static constexpr int kHitGuardTicks = 50;

    // Process-wide: the pollen colours alternate over the program's whole run.
    static int sColourCounter;

    explicit TreeGame(TreeGameEvents* events);
    TreeGame(const TreeGame&) = delete;
    TreeGame& operator=(const TreeGame&) = delete;
    ~TreeGame() override;

    // Jars, bars and spots from the screen's points.
    void PlaceJars(Point progOffset, Point blueJar, Point yellowJar, Point blueSpot,
                   Point yellowSpot, Point spotSize);
    // The three kinds with their animations, images and paths (from `set`).
    void SetUpKinds(const TrajectorySet* set);

    // One tick: steps 1 to 9 of the screen's update.
    void Update();
    void UpdateF(float fraction);
    void Draw(Graphics* g);
    // Deliveries, then the trail and the girl follow the pointer.
    void MouseMove(int x, int y);

    void SpawnPollen();
    void SpawnInsects();
    void ScatterPollen(float x, float y, int count, int colour);
    void CollectPollen();
    void CheckInsects();
    void OnValueReached(ProgressBar* bar) override;

    bool Touches(TrajectoryAnimObject* flyer) const;
    bool JarFull(const ProgressBar& bar) const { return bar.mValue >= bar.mMaximum; }

    TreeGameEvents* events;
    std::array<std::unique_ptr<FlyerKind>, 3> kinds;
    std::vector<TrajectoryAnimObject*> pollen;   // owned; colour in mTag
    std::vector<TrajectoryAnimObject*> insects;  // owned
    std::vector<Particle2*> grains;              // owned
    ObjectsManager effects;
    PollenTrail trail;
    GreatGirl girl;
    ProgressBar blueBar, yellowBar;
    FadingPicture blueJar, yellowJar;
    Rect blueSpot, yellowSpot;
    AnimObject2 blueBlink, yellowBlink;
    int tickCount = 0;
    int hitGuard = 0;
    bool finished = false;
    int endState = 0;  // 0 playing, 1 both jars full, 2 reported (the screen's)

private:
    void Deliver(int x, int y, const Rect& spot, PollenColour colour, ProgressBar& bar,
                 const char* burst, const char* fall);
    TrajectoryAnimObject* NewFlyer(const FlyerKind& kind, Trajectory* path, bool reverse,
                                   MemoryImage* image);
};

}  // namespace Kavo
