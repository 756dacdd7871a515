#pragma once
// Reading and writing the flat tree form of the device property records.
//
// A record occupies the direct children of one node of a wide property tree: one leaf child
// per field, keyed by the field's name, its data the value as text. Texts stand unchanged,
// integers as decimal text, flags as the integers 0 and 1. Keys hold no dot, so a key is
// also a one-level path.

#include <string>

#include <boost/property_tree/ptree.hpp>

namespace KzPropertyTree {

using Tree = boost::property_tree::wptree;

// The whole text must be an optionally signed decimal number within the range of a 32-bit
// int, without blanks; anything else throws boost::bad_lexical_cast.
int ToInt(const std::wstring& data);

// A flag stored as an integer: true when the integer is not 0. Throws like ToInt.
bool ToFlag(const std::wstring& data);

// A flag that is also accepted as the exact words "true" and "false" (case-sensitive);
// any other data is read as an integer flag.
bool ToFlagOrWord(const std::wstring& data);

// Calls apply(key, data) for every direct child of node that has no children of its own,
// in tree order. Children that carry children are skipped: only leaves hold field values.
template <class Apply>
void ForEachLeaf(const Tree& node, Apply&& apply)
{
    for (const auto& child : node) {
        if (!child.second.empty())
            continue;
        apply(child.first, child.second.data());
    }
}

// Puts the value at key: replaces the data of the first child with that key, or appends a
// new child at the end when there is none.
void PutText(Tree& node, const wchar_t* key, const std::wstring& value);
void PutInt(Tree& node, const wchar_t* key, int value);
void PutFlag(Tree& node, const wchar_t* key, bool value);

}  // namespace KzPropertyTree
