#pragma once
// Counted loggers and the hub that switches them on and off by flags. This
// system has no log window: a window logger only remembers whether it would
// be shown (and says so on the debug output). The file logger's file
// ("log.txt") is never opened by anything in the game.

#include <cstdio>
#include <string>

class AbstractLogger_t {
public:
    virtual int AddRef() { return ++mRefCount; }
    // Destroys the logger when the last reference goes.
    virtual int Release();

protected:
    AbstractLogger_t() = default;
    virtual ~AbstractLogger_t() = default;
    AbstractLogger_t(const AbstractLogger_t&) = delete;
    AbstractLogger_t& operator=(const AbstractLogger_t&) = delete;

private:
    int mRefCount = 1;
};

class WindowLogger_t : public AbstractLogger_t {
public:
    WindowLogger_t();

    // Shows the window (creating it first) or hides it.
    void Show(bool show);
    // Creates the window when it does not exist, else shows it; a non-null
    // title replaces the stored one.
    void OpenWindow(const char* title);

    bool HasWindow() const { return mHasWindow; }
    bool IsShown() const { return mShown; }
    const std::string& Title() const { return mTitle; }

protected:
    ~WindowLogger_t() override;

private:
    bool mHasWindow = false;
    bool mShown = false;
    std::string mTitle;
};

class FileLogger_t : public AbstractLogger_t {
public:
    FileLogger_t() = default;
    void CloseFile();
    bool IsOpen() const { return mFile != nullptr; }
    const char* FileName() const { return "log.txt"; }

protected:
    ~FileLogger_t() override;

private:
    std::FILE* mFile = nullptr;
};

class LoggerHub {
public:
    enum Flags { FILE_OUTPUT = 1, OWN_WINDOW = 4, SHARED_WINDOW = 8 };

    LoggerHub();
    ~LoggerHub();
    LoggerHub(const LoggerHub&) = delete;
    LoggerHub& operator=(const LoggerHub&) = delete;

    // Clearing bit 0 closes the file; setting bit 2 or 3 shows the own or the
    // shared window. Clearing a window bit hides nothing.
    void SetOutputs(int flags);
    int GetOutputs() const { return mFlags; }
    int GetLevelMask() const { return mLevelMask; }

    WindowLogger_t* OwnWindow() const { return mOwnWindow; }
    FileLogger_t* File() const { return mFile; }

    // The log window all hubs share; null while no hub exists.
    static WindowLogger_t* SharedWindow();
    // How many times the rich-edit library was loaded (the first hub does it).
    static int RichEditLoads();

private:
    int mFlags = 2;
    int mLevelMask = 31;
    WindowLogger_t* mOwnWindow = nullptr;
    FileLogger_t* mFile = nullptr;
};
