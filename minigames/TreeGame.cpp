/*
 * Runs a collecting minigame: pollen and insects fly along named trajectories, and the mouse
 * carries a trail of pollen dots with a figure. Delivering the trail to the spot of its colour
 * fills that jar's progress bar. Each tick Update eases the trail and spawns flyers on their
 * intervals unless finished, then collects touched pollen and checks insects, whose touch scatters
 * the trail; UpdateF moves everything smoothly between ticks. The trail holds one colour at a
 * time, taken from the first pollen collected. Once both jars are full, finished stops spawning
 * and collecting and endState becomes 1. SetUpKinds and PlaceJars prepare the kinds and jars.
 */
#include "minigames/TreeGame.h"

#include <algorithm>
#include <cmath>

#include "app/KavoAppBase.h"
#include "app/MTRand.h"
#include "effects/Particle.h"
#include "effects/ParticleEffects.h"
#include "effects/ParticleSystem.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

// Shared by every game: pollen colours alternate 0 and 1 across spawns and across instances.
int TreeGame::sColourCounter = 0;

namespace {

constexpr float kDotSpacing = 15.0f;
constexpr float kBarTicks = 0.014285714f;  // 1/70: a delivery rises for 70 ticks

Rect ScreenBounds() {
    // Without an application the bounds fall back to 1024 by 768.
    if (gAppBase == nullptr) return Rect(0, 0, 1024, 768);
    return Rect(0, 0, gAppBase->mWidth, gAppBase->mHeight);
}

template <typename T>
void DeleteAll(std::vector<T*>& list) {
    for (T* item : list) delete item;
    list.clear();
}

// One flyer kind: its spawn interval in ticks, animation file, image and optional mirrored image,
// the path name format and how many paths it numbers, the most flyers one spawn adds, and a factor
// applied to each path's length.
struct KindRow {
    int interval;
    const char* animFile;
    const char* image;
    const char* mirrored;
    const char* pathFormat;
    int pathCount;
    int maxPerSpawn;
    float speedFactor;
};

// Row 0 is pollen, read by SpawnPollen. Rows 1 and 2 are the insects; they share path names and
// animation file and differ only in their images.
constexpr KindRow kKindTable[3] = {
    {100, "data/pollen.anim", "IMAGE_POLLEN", nullptr, "Pollen%d", 20, 3, 0.05f},
    {200, "data/Insect1.anim", "IMAGE_INSECT1", "IMAGE_INSECT1FLIP", "Insect1_%d", 5, 1, 0.1f},
    {200, "data/Insect1.anim", "IMAGE_INSECT2", "IMAGE_INSECT2FLIP", "Insect1_%d", 5, 1, 0.1f},
};

// The format with its "%d" replaced by the number.
std::string PathName(const std::string& format, int j) {
    std::string name = format;
    // Only the first "%d" is replaced: ("Pollen%d", 3) gives Pollen3, and a format without "%d"
    // comes back unchanged.
    const size_t at = name.find("%d");
    if (at != std::string::npos) name.replace(at, 2, std::to_string(j));
    return name;
}

}  // namespace

// ---- kinds ----

void FlyerKind::FindPaths(const TrajectorySet* set) {
    // Rebuilt from scratch each call; a null set leaves the kind without paths, and its spawns
    // then add nothing.
    paths.clear();
    if (set == nullptr) return;
    for (int j = 0; j < pathCount; j++) {
        Trajectory* path = set->Find(PathName(pathFormat, j));
        // A flyer on a path without length would never arrive and never leave.
        if (path == nullptr || !std::isfinite(path->totalLength) || !(path->totalLength > 0)) continue;
        paths.push_back(path);
    }
}

// ---- trail ----

PollenTrail::PollenTrail() {
    for (PollenDot& dot : dots) dot.visible = false;
    // kNoPosition marks a trail that has not yet seen the mouse, so the first SetPosition lays out
    // the dots instead of pulling them from here.
    x = y = kNoPosition;
}

void PollenTrail::Add(float n) {
    // count is fractional and capped at capacity. A dot shows while its index is below count, so a
    // count of 2.5 shows dots 0, 1 and 2.
    count = std::min(count + n, capacity);
    for (int i = 0; i < kDots; i++) dots[size_t(i)].visible = float(i) < count;
}

void PollenTrail::Clear() {
    for (PollenDot& dot : dots) dot.visible = false;
    colour = PollenColour::None;
    count = 0;
}

void PollenTrail::SetPosition(float nx, float ny) {
    if (x == kNoPosition) {
        x = nx;
        y = ny;
        // First position: the dots hang in a column below the pointer, 15 pixels apart, already at
        // their targets.
        for (int k = 0; k < kDots; k++) {
            PollenDot& dot = dots[size_t(k)];
            dot.x = dot.targetX = nx;
            dot.y = dot.targetY = ny + kDotSpacing * float(k);
        }
        return;
    }
    // Later moves pass the change on to Follow.
    dx = nx - x;
    dy = ny - y;
    x = nx;
    y = ny;
    Follow();
}

void PollenTrail::Follow() {
    for (int i = 0; i < kDots; i++) {
        PollenDot& dot = dots[size_t(i)];
        // Dot i takes 1 - i / kDots of the move, so the first dot follows fully and later ones
        // lag. Their targets are reset to the column under the pointer, and Ease pulls them back
        // into it.
        const float share = 1.0f - float(i) / float(kDots);
        dot.x += share * dx;
        dot.y += share * dy;
        dot.targetX = x;
        dot.targetY = y + kDotSpacing * float(i);
    }
}

void PollenTrail::Ease() {
    for (PollenDot& dot : dots) {
        // Each call closes 5% of the remaining gap: a dot 100 pixels off is 95 off after one tick.
        dot.x += (dot.targetX - dot.x) * 0.05f;
        dot.y += (dot.targetY - dot.y) * 0.05f;
    }
}

void PollenTrail::Draw(Graphics* g) {
    g->PushState();
    const bool blue = colour == PollenColour::Blue;
    MemoryImage* small = ResourceImageByName(blue ? "IMAGE_BLUE_SMALL" : "IMAGE_YELLOW_SMALL");
    MemoryImage* big = ResourceImageByName(blue ? "IMAGE_BLUE_BIG" : "IMAGE_YELLOW_BIG");
    for (int i = 0; i < kDots; i++) {
        const PollenDot& dot = dots[size_t(i)];
        if (!dot.visible) continue;
        Picture picture;
        picture.mCentred = true;
        picture.mX = dot.x;
        picture.mY = dot.y;
        // The last dot is drawn big; it shows only when count exceeds kDots - 1.
        picture.SetImage(i == kDots - 1 ? big : small);
        picture.Draw(g, 255.0f);
    }
    g->PopState();
}

// ---- girl ----

GreatGirl::GreatGirl() {
    girl.SetImage(ResourceImageByName("IMAGE_GREAT_GIRL"));
    girl.mCentred = true;
    // The figure stays opaque, and the shine starts invisible with no step.
    girl.mAlpha = girl.mTarget = 255.0f;
    girl.mStep = 0;
    shine.SetImage(ResourceImageByName("IMAGE_BLUE_SHINE"));
    shine.mCentred = true;
    shine.mAlpha = shine.mTarget = shine.mStep = 0;
}

void GreatGirl::SetPosition(int nx, int ny) {
    x = nx;
    y = ny;
    girl.mX = shine.mX = float(nx);
    girl.mY = shine.mY = float(ny);
}

void GreatGirl::SetColour(PollenColour colour) {
    shine.SetImage(ResourceImageByName(colour == PollenColour::Blue ? "IMAGE_BLUE_SHINE" : "IMAGE_YELLOW_SHINE"));
}

void GreatGirl::SetShine(bool on) {
    if (on) {
        // Turning on starts a fade-in only from fully dark; a shine already showing or rising is
        // left as it is. From 0 at 8.5 a tick it reaches 255 in 30 ticks.
        if (TruncToInt(shine.mAlpha) != 0) return;
        shine.mAlpha = 0;
        shine.mTarget = 255.0f;
        shine.mStep = 8.5f;
        return;
    }
    const int a = TruncToInt(shine.mAlpha);
    shine.mTarget = 0;
    // Turning off fades from the current whole alpha to 0 in 30 ticks: from 255 that is -8.5 a
    // tick, and from 0 the step is 0.
    shine.mStep = -float(a) / 30.0f;
}

void GreatGirl::Update() {
    // A new wings scene every 50 ticks, placed where the figure is at that moment.
    if (++wingCounter >= 50) {
        wingCounter = 0;
        SpawnWings();
    }
    shine.Update();
    wings.Update();
}

void GreatGirl::SpawnWings() {
    auto* scene = new ParticleSystem();
    scene->Load("particles/girlgreatwings.ini");
    scene->SetPosition(float(x), float(y));
    wings.Add(scene, 0);
}

void GreatGirl::UpdateF(float fraction) { wings.UpdateF(fraction); }

void GreatGirl::Draw(Graphics* g) {
    wings.Draw(g);
    shine.Draw(g, 255.0f);
    girl.Draw(g, 255.0f);
}

// ---- the game ----

TreeGame::TreeGame(TreeGameEvents* gameEvents) : events(gameEvents) {
    // The effects list deletes what it holds; the pollen, insect and grain lists are deleted by
    // hand in the destructor.
    effects.mOwnsObjects = true;
    for (ProgressBar* bar : {&blueBar, &yellowBar}) {
        // A full bar is 1, and this game hears through OnValueReached whenever a bar reaches its
        // value.
        bar->mMaximum = 1.0f;
        bar->mListener = this;
    }
    for (FadingPicture* jar : {&blueJar, &yellowJar}) {
        jar->SetImage(ResourceImageByName("IMAGE_BANKA"));
        jar->mCentred = false;
        jar->mAlpha = jar->mTarget = 255.0f;
        jar->mStep = 0;
    }
}

TreeGame::~TreeGame() {
    effects.Clear();
    DeleteAll(pollen);
    DeleteAll(insects);
    DeleteAll(grains);
}

void TreeGame::PlaceJars(Point progOffset, Point blue, Point yellow, Point blueSpotAt,
                         Point yellowSpotAt, Point spotSize) {
    blueJar.mX = float(blue.mX);
    blueJar.mY = float(blue.mY);
    blueBar.mX = float(blue.mX + progOffset.mX);
    blueBar.mY = float(blue.mY + progOffset.mY);
    blueBar.SetImage(ResourceImageByName("IMAGE_BANKA_BLUE_PROG"), Rect(0, 0, 0, 0));
    yellowJar.mX = float(yellow.mX);
    yellowJar.mY = float(yellow.mY);
    yellowBar.mX = float(yellow.mX + progOffset.mX);
    yellowBar.mY = float(yellow.mY + progOffset.mY);
    yellowBar.SetImage(ResourceImageByName("IMAGE_BANKA_YELLOW_PROG"), Rect(0, 0, 0, 0));
    // Both spots share one size, each given by its top-left corner.
    blueSpot = Rect(blueSpotAt.mX, blueSpotAt.mY, spotSize.mX, spotSize.mY);
    yellowSpot = Rect(yellowSpotAt.mX, yellowSpotAt.mY, spotSize.mX, spotSize.mY);

    // The blue blink shows through the cached sprite of the animation file,
    // the yellow one through its own copy of it.
    blueBlink.Load("data/greatblink.anim");
    blueBlink.SetPositionInt(blueSpot.mX + blueSpot.mWidth / 2, blueSpot.mY + blueSpot.mHeight / 2);
    if (blueBlink.mSprite != nullptr) blueBlink.mSprite->mImage = ResourceImageByName("IMAGE_BLUE_BLINK");
    yellowBlink.Load("data/greatblink.anim");
    if (blueBlink.mSprite != nullptr) yellowBlink.CopySprite(*blueBlink.mSprite);
    yellowBlink.SetPositionInt(yellowSpot.mX + yellowSpot.mWidth / 2, yellowSpot.mY + yellowSpot.mHeight / 2);
    if (yellowBlink.mSprite != nullptr) yellowBlink.mSprite->mImage = ResourceImageByName("IMAGE_YELLOW_BLINK");
    yellowBlink.Restart();
    blueBlink.Restart();
}

void TreeGame::SetUpKinds(const TrajectorySet* set) {
    // kinds is filled from kKindTable by index.
    for (size_t i = 0; i < kinds.size(); i++) {
        const KindRow& row = kKindTable[i];
        auto kind = std::make_unique<FlyerKind>();
        kind->animFile = row.animFile;
        kind->templateAnim.Load(row.animFile);
        kind->image = ResourceImageByName(row.image);
        // The template animation carries the kind's image; NewFlyer copies this sprite into each
        // flyer.
        if (kind->templateAnim.mSprite != nullptr) kind->templateAnim.mSprite->mImage = kind->image;
        // Pollen has no mirrored image and gets null.
        kind->mirrored = row.mirrored != nullptr ? ResourceImageByName(row.mirrored) : nullptr;
        kind->interval = row.interval;
        kind->pathCount = row.pathCount;
        kind->maxPerSpawn = row.maxPerSpawn;
        kind->pathFormat = row.pathFormat;
        kind->speedFactor = row.speedFactor;
        kind->FindPaths(set);
        kinds[i] = std::move(kind);
    }
}

TrajectoryAnimObject* TreeGame::NewFlyer(const FlyerKind& kind, Trajectory* path, bool reverse,
                                         MemoryImage* image) {
    // The third argument grows with the path's length: a 600-unit path with pollen's 0.05 gives
    // 30.
    auto* flyer = new TrajectoryAnimObject(0, 0, kind.speedFactor * path->totalLength, path, false,
                                           ScreenBounds(), reverse);
    flyer->Load(kind.animFile);
    if (kind.templateAnim.mSprite != nullptr) flyer->CopySprite(*kind.templateAnim.mSprite);
    // The flyer's image is set after the template sprite is copied, so mirrored insects keep their
    // own image.
    if (flyer->mSprite != nullptr) flyer->mSprite->mImage = image;
    // Reading the animation put it at the file's position: back to where
    // its path starts.
    flyer->Restart();
    return flyer;
}

void TreeGame::SpawnPollen() {
    const FlyerKind& kind = *kinds[0];
    // Spawns only on ticks that are a multiple of the interval: pollen every 100 ticks.
    if (kind.interval <= 0 || tickCount % kind.interval != 0) return;
    int room = kMaxPollen - int(pollen.size());
    if (room <= 0) return;
    // At most kMaxPollen alive and at most three a spawn; with one slot free, only one is added.
    room = std::min({room, kind.maxPerSpawn, 3});
    const int n = int(kind.paths.size());
    if (n == 0) return;
    // Starts at a random path and walks forward through the list, so a spawn of three uses
    // consecutive paths and wraps to 0 past the end.
    int k = RandRange(100) % n;
    for (int i = 0; i < room; i++) {
        // Each flyer runs its path reversed when the random number is even.
        const bool reverse = RandRange(100) % 2 == 0;
        TrajectoryAnimObject* flyer = NewFlyer(kind, kind.paths[size_t(k)], reverse, kind.image);
        const int colour = sColourCounter;
        // Colours alternate 0, 1, 0 across all spawns. The tag keeps the colour for CollectPollen,
        // which reads it as a PollenColour.
        sColourCounter = (sColourCounter + 1) % 2;
        if (flyer->mSprite != nullptr) flyer->mSprite->SelectCell(colour);
        flyer->mTag = colour;
        pollen.push_back(flyer);
        k = (k + 1) % n;
    }
}

void TreeGame::SpawnInsects() {
    for (size_t i = 1; i < kinds.size(); i++) {
        const FlyerKind& kind = *kinds[i];
        if (kind.interval <= 0 || tickCount % kind.interval != 0) continue;
        int room = kMaxInsects - int(insects.size());
        if (room <= 0) continue;
        // Each insect kind adds at most one flyer per spawn, up to kMaxInsects alive.
        room = std::min({room, kind.maxPerSpawn, 1});
        const int n = int(kind.paths.size());
        if (n == 0) continue;
        for (int j = 0; j < room; j++) {
            Trajectory* path = kind.paths[size_t(RandRange(n))];
            // An insect whose path starts left of the screen, at x below 0, uses the mirrored
            // image.
            MemoryImage* image = path->points[0].x < 0 ? kind.mirrored : kind.image;
            insects.push_back(NewFlyer(kind, path, false, image));
        }
    }
}

void TreeGame::ScatterPollen(float x, float y, int count, int colour) {
    MemoryImage* image = ResourceImageByName("IMAGE_POLLEN");
    for (int i = 0; i < count; i++) {
        // A random whole degree turned into radians; the y speed is negated, so 90 degrees moves
        // up the screen.
        const float angle = float(Rand() % 360) * 0.017453292f;
        const float speed = 0.6f + float(RandFloat(0.3));
        // Cell (colour, 0) of the pollen image gives the grain the trail's colour; without the
        // image the cell is an empty rectangle.
        const Rect cel = image != nullptr ? image->GetCelRect(colour, 0) : Rect(0, 0, 0, 0);
        auto* grain = new Particle2(speed * std::cos(angle), -speed * std::sin(angle), 0.0f, image, cel);
        grain->mTint = Color(255, 255, 255, 255);
        grain->mAlpha = 255.0f;
        grain->mX = x + 0.5f * float(cel.mWidth);
        grain->mY = y + 0.5f * float(cel.mHeight);
        grain->mDecay = 1.0f + float(RandFloat(1.0));
        grain->mAdditive = false;
        grains.push_back(grain);
    }
}

bool TreeGame::Touches(TrajectoryAnimObject* flyer) const {
    if (flyer->mSprite == nullptr) return false;
    const int w = flyer->mSprite->mActiveRect.mWidth;
    const int h = flyer->mSprite->mActiveRect.mHeight;
    // The flyer's position is its sprite's centre, and w / 2 halves in integers: a sprite 15 wide
    // at x 100 spans 93 to 107.
    const int x0 = TruncToInt(flyer->mX - float(w / 2));
    const int y0 = TruncToInt(flyer->mY - float(h / 2));
    // Only the trail's head, the mouse point, is tested, not its dots.
    const int px = TruncToInt(trail.x), py = TruncToInt(trail.y);
    return px >= x0 && px < x0 + w && py >= y0 && py < y0 + h;
}

void TreeGame::CollectPollen() {
    // Entries are erased in place, so i advances only when nothing was removed.
    for (size_t i = 0; i < pollen.size();) {
        TrajectoryAnimObject* p = pollen[i];
        p->Update();
        bool taken = false;
        if (!finished && Touches(p)) {
            const PollenColour colour = static_cast<PollenColour>(p->mTag);
            // An empty trail takes the colour of the first pollen touched; pollen of another
            // colour is passed over and keeps flying.
            if (trail.count == 0) {
                trail.colour = colour;
                girl.SetColour(colour);
            }
            if (trail.colour == colour) {
                if (events != nullptr) events->OnPollenTaken();
                if (events != nullptr) events->PlaySound("getpollen");
                trail.Add(1.0f);
                // The shine lights once the trail is full; Add caps count at capacity, so further
                // pollen keeps it equal.
                if (trail.count == trail.capacity) girl.SetShine(true);
                taken = true;
            }
        }
        // Both a taken pollen and one at the end of its path are deleted.
        if (taken || p->HasArrived()) {
            delete p;
            pollen.erase(pollen.begin() + std::ptrdiff_t(i));
        } else {
            i++;
        }
    }
}

void TreeGame::CheckInsects() {
    // hitGuard counts down each tick, and while it is above 0 insects cannot hit.
    if (hitGuard > 0) hitGuard--;
    bool hit = false;
    for (size_t i = 0; i < insects.size();) {
        TrajectoryAnimObject* insect = insects[i];
        insect->Update();
        // At most one hit a tick, and kHitGuardTicks ticks pass before the next one.
        if (hitGuard == 0 && !finished && !hit && Touches(insect)) {
            hit = true;
            hitGuard = kHitGuardTicks;
            girl.SetShine(false);
            // The carried pollen scatters as grains, one per whole unit of count, in the trail's
            // colour. This runs before Clear, which resets the count and colour it reads.
            ScatterPollen(trail.x, trail.y, TruncToInt(trail.count), int(trail.colour));
            effects.Add(new EffectParticle(TruncToInt(trail.x), TruncToInt(trail.y), "particles/greathit.ini"), 0);
            trail.Clear();
            if (events != nullptr) events->PlaySound("insecttouch");
        }
        if (insect->HasArrived()) {
            delete insect;
            insects.erase(insects.begin() + std::ptrdiff_t(i));
        } else {
            i++;
        }
    }
}

void TreeGame::Update() {
    trail.Ease();
    girl.Update();
    yellowBlink.Update();
    blueBlink.Update();
    effects.Update();
    tickCount++;
    if (events != nullptr) events->OnTickCounted();
    // Once finished, no new flyers appear, but those already flying still move and leave.
    if (!finished) {
        SpawnPollen();
        SpawnInsects();
    }
    CollectPollen();
    CheckInsects();
    yellowBar.Update();
    blueBar.Update();
}

void TreeGame::UpdateF(float fraction) {
    for (TrajectoryAnimObject* p : pollen) p->UpdateF(fraction);
    for (TrajectoryAnimObject* insect : insects) insect->UpdateF(fraction);
    girl.UpdateF(fraction);
    // Spent grains are removed here in the frame update, not in Update.
    for (size_t i = 0; i < grains.size();) {
        grains[i]->UpdateF(fraction);
        if (grains[i]->IsFinished()) {
            delete grains[i];
            grains.erase(grains.begin() + std::ptrdiff_t(i));
        } else {
            i++;
        }
    }
    effects.UpdateF(fraction);
}

void TreeGame::Draw(Graphics* g) {
    // Drawn back to front: bars under jars, then blinks and effects, flyers, grains and insects,
    // with the figure and trail on top.
    yellowBar.Draw(g);
    blueBar.Draw(g);
    yellowJar.Draw(g, 255.0f);
    blueJar.Draw(g, 255.0f);
    yellowBlink.Draw(g);
    blueBlink.Draw(g);
    effects.Draw(g);
    for (TrajectoryAnimObject* p : pollen) p->Draw(g);
    for (Particle2* grain : grains) grain->DrawFaded(g, 255.0f);
    for (TrajectoryAnimObject* insect : insects) insect->DrawTransformed(g);
    girl.Draw(g);
    trail.Draw(g);
}

void TreeGame::Deliver(int x, int y, const Rect& spot, PollenColour colour, ProgressBar& bar,
                       const char* burst, const char* fall) {
    // The mouse point must lie inside the spot, right and bottom edges excluded. The trail must
    // also carry the spot's colour, and a cleared trail's None matches neither spot.
    if (x < spot.mX || x >= spot.mX + spot.mWidth || y < spot.mY || y >= spot.mY + spot.mHeight) return;
    if (trail.colour != colour) return;
    if (events != nullptr) events->OnDelivery();
    const int cx = spot.mX + spot.mWidth / 2, cy = spot.mY + spot.mHeight / 2;
    effects.Add(new EffectParticle(cx, cy, burst), 0);
    // A full jar still gets the burst and empties the trail, but its bar gains nothing.
    if (!JarFull(bar)) {
        effects.Add(new EffectParticle(cx, cy, fall), 0);
        // A full trail adds 1 / kLoadsPerJar of the bar and a half-full trail half of that; the
        // speed spreads the rise over 70 ticks.
        const float amount = trail.count / trail.capacity / float(kLoadsPerJar);
        bar.mSpeed = amount * kBarTicks;
        bar.SetValue(bar.mValue + amount, false);
        if (events != nullptr) events->PlaySound("greattreeinplace");
    }
    trail.Clear();
    girl.SetShine(false);
}

void TreeGame::MouseMove(int x, int y) {
    // Deliveries are checked at the new point before the trail and figure move there.
    Deliver(x, y, blueSpot, PollenColour::Blue, blueBar, "particles/greatblue.ini",
            "particles/greatfallblue2.ini");
    Deliver(x, y, yellowSpot, PollenColour::Yellow, yellowBar, "particles/greatyellow.ini",
            "particles/greatfallYellow2.ini");
    trail.SetPosition(float(x), float(y));
    girl.SetPosition(x, y);
}

void TreeGame::OnValueReached(ProgressBar* bar) {
    (void)bar;
    // Either bar reaching its value rechecks both; finished is set only when both jars are full.
    finished = JarFull(blueBar) && JarFull(yellowBar);
    if (finished) endState = 1;
}

}  // namespace Kavo
