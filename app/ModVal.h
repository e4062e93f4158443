#pragma once
// Modifiable values: live tuning of numbers written in the source.
//
// A constant written as M(0.5f) (or M1(...) to M9(...)) evaluates to its
// default until the developer edits the number in the source file and presses
// Alt+R among the debug keys: ReparseModValues re-reads every source file with
// a value that has been evaluated, and from then on each use site returns the
// number now written there, without a rebuild.
//
// Each use site is one static ModValSite (file, line, its place among the sites
// of that line). All sites of the program are linked into one list before main
// runs; a site registers with its file the first time it is evaluated and
// from then on is read through its record pointer. Values read by a reload are
// kept by (file, line, order on the line), so a site evaluated for the first
// time after a reload still gets its edited value.
//
// Main thread only: the effects evaluate their values while updating and the
// reload runs from a key press.
#include <string>
#include <vector>

namespace Kavo {

// What a reload read for one use site; the forms that did not apply are 0 and
// empty. An integer also sets the decimal form, so that M(2) written for a
// float value gives 2.0.
struct ModValRecord {
    bool hasValue = false;
    int intValue = 0;
    double doubleValue = 0.0;
    std::string stringValue;
};

struct ModValSiteInfo {
    const char* file;  // the source file as the compiler named it
    int line;
    int counter;       // increases in source order within one translation unit
    const char* unit;  // the translation unit's main file
};

class ModValSite {
public:
    explicit ModValSite(const ModValSiteInfo& info);
    ~ModValSite();
    ModValSite(const ModValSite&) = delete;
    ModValSite& operator=(const ModValSite&) = delete;

    ModValSiteInfo info;
    ModValRecord* record = nullptr;  // set on first use
    ModValSite* next = nullptr;
    ModValSite* prev = nullptr;
};

// The site's value from the last reload, else the default. Registers the site
// on first use.
int ModValInt(ModValSite* site, int defaultValue);
double ModValFloat(ModValSite* site, float defaultValue);

// Re-reads the source files of every evaluated value. True when a file is newer
// than the newest one seen before (the program file on the first reload).
// Errors and the "no file changes" warning are shown in message boxes; the
// values read before an error stay in force.
bool ReparseModValues();

// The source scanner of the reload, open for tests and the fuzz target.
struct ModValUse {
    int line;             // from 1
    int order;            // place among the uses of the line, from 0
    std::string argument; // the rest of the line after the '('
};
struct ModValScan {
    std::vector<ModValUse> uses;
    std::string error;    // "" when the text was read to its end
};
// `file` only names the file in the error texts.
ModValScan ScanModValSource(const std::string& text, const std::string& file);

// The argument forms, tried in this order. Each reads the text after '('.
bool ParseModValString(const std::string& argument, std::string& out);
bool ParseModValInt(const std::string& argument, int& out);
bool ParseModValDouble(const std::string& argument, double& out);

namespace modval_detail {
inline int Use(ModValSite& site, int defaultValue) { return ModValInt(&site, defaultValue); }
inline double Use(ModValSite& site, float defaultValue) { return ModValFloat(&site, defaultValue); }
inline double Use(ModValSite& site, double defaultValue) { return ModValFloat(&site, float(defaultValue)); }
namespace {
// One site object per use: every lambda has a type of its own.
template <auto MakeInfo>
ModValSite gSite{MakeInfo()};
}  // namespace
}  // namespace modval_detail

}  // namespace Kavo

#define KAVO_MODVAL_SITE                                                                                  \
    (::Kavo::modval_detail::gSite<[] {                                                                    \
        return ::Kavo::ModValSiteInfo{__FILE__, __LINE__, __COUNTER__, __BASE_FILE__};                    \
    }>)
#define M(value) (::Kavo::modval_detail::Use(KAVO_MODVAL_SITE, value))
#define M1(value) M(value)
#define M2(value) M(value)
#define M3(value) M(value)
#define M4(value) M(value)
#define M5(value) M(value)
#define M6(value) M(value)
#define M7(value) M(value)
#define M8(value) M(value)
#define M9(value) M(value)
