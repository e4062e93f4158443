#pragma once
// The font descriptor language: statements made of a command word and its
// arguments, single values and nested lists, and named values (defines).
#include <map>
#include <string>
#include <vector>

namespace Kavo {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement() = default;
    // A new deep copy, owned by the caller.
    virtual DataElement* Duplicate() const = 0;

    bool mIsList;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(const std::string& theString)
        : DataElement(false), mString(theString) {}
    DataElement* Duplicate() const override { return new SingleDataElement(mString); }

    // Exactly as it stood in the statement, quote characters included.
    std::string mString;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    ListDataElement& operator=(const ListDataElement& other) { return Assign(other); }
    ~ListDataElement() override;
    DataElement* Duplicate() const override { return new ListDataElement(*this); }

    // Deletes the current elements, then appends duplicates of the other's.
    ListDataElement& Assign(const ListDataElement& other);
    void Clear();

    std::vector<DataElement*> mElementVector;  // owned
};

using DataElementMap = std::map<std::string, DataElement*>;
using StringVector = std::vector<std::string>;
using IntVector = std::vector<int>;
using DoubleVector = std::vector<double>;

class DescParser {
public:
    enum { CMDSEP_SEMICOLON = 1, CMDSEP_NO_INDENT = 2 };
    // Deepest nesting of lists a descriptor may use.
    static constexpr int kMaxListDepth = 64;
    // Most elements one dereferenced value may hold.
    static constexpr size_t kMaxDereferencedElements = 1u << 16;
    // Most elements all statements of one descriptor may copy out of defines
    // (and span lists may make) together.
    static constexpr size_t kMaxTotalElements = 1u << 20;

    DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;
    virtual ~DescParser();

    // Stores the message as the error text; always false.
    virtual bool Error(const std::string& theError);
    // The define of that (case-insensitive) name, still owned by the parser, or null.
    virtual DataElement* GetDefine(const std::string& theName);
    // Executes one parsed statement; false stops reading.
    virtual bool HandleCommand(const ListDataElement& theParams) = 0;

    // Reads and executes a whole file through the pak file layer; true when it
    // was opened and every statement succeeded.
    bool LoadDescriptor(const std::string& theFileName);
    // The same over text already in memory.
    bool LoadDescriptorText(const std::string& theText);

    bool ParseStatement(const std::string& theStatement);
    bool ParseList(const std::string& theText, ListDataElement* theList, bool isNested,
                   size_t* thePos);
    static bool IsLiteralToken(const std::string& theText);
    static std::string Unquote(const std::string& theText);
    bool Dereference(const ListDataElement* theSource, ListDataElement* theDest);

    bool DataToString(const DataElement* theSource, std::string* theString);
    bool DataToStringVector(const DataElement* theSource, StringVector* theStringVector);
    bool DataToIntVector(const DataElement* theSource, IntVector* theIntVector);
    bool DataToDoubleVector(const DataElement* theSource, DoubleVector* theDoubleVector);
    bool DataToList(const DataElement* theSource, ListDataElement* theValues);
    static std::string ValueToText(const DataElement* theDataElement);

    // The Define statement: (Define name value).
    bool HandleDefine(const ListDataElement& theParams);

    int mCmdSep = CMDSEP_SEMICOLON;
    std::string mError;
    int mCurrentLineNum = 0;
    std::string mCurrentLine;
    DataElementMap mDefineMap;
    // Elements copied out of defines or made for span lists so far.
    size_t mElementTotal = 0;

    // Adds `count` made elements to the running total; past the limit the
    // statement fails with "Unable to Dereference" naming `name`.
    bool CountElements(size_t count, const std::string& name);
    // Number of elements of a value (a single value counts one).
    static size_t ElementCount(const DataElement* value);

private:
    bool ParseListAt(const std::string& theText, ListDataElement* theList, bool isNested,
                     size_t* thePos, int theDepth);
    bool DereferenceAt(const ListDataElement* theSource, ListDataElement* theDest, int theDepth,
                       size_t* theCount);
};

}  // namespace Kavo
