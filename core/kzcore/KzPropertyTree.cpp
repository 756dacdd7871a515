#include "KzPropertyTree.h"

#include <boost/lexical_cast.hpp>

namespace KzPropertyTree {

int ToInt(const std::wstring& data)
{
    return boost::lexical_cast<int>(data);
}

bool ToFlag(const std::wstring& data)
{
    return ToInt(data) != 0;
}

bool ToFlagOrWord(const std::wstring& data)
{
    if (data == L"true")
        return true;
    if (data == L"false")
        return false;
    return ToFlag(data);
}

void PutText(Tree& node, const wchar_t* key, const std::wstring& value)
{
    // A path with no separator character: the key is taken whole, whatever it holds.
    node.put(Tree::path_type(key, L'\0'), value);
}

void PutInt(Tree& node, const wchar_t* key, int value)
{
    // std::to_wstring ignores the global locale, so no digit grouping can slip in.
    PutText(node, key, std::to_wstring(value));
}

void PutFlag(Tree& node, const wchar_t* key, bool value)
{
    PutText(node, key, value ? L"1" : L"0");
}

}  // namespace KzPropertyTree
