/*
 * Reads a display schedule from a Boost XML-style tree, writes it back to that form, hands out
 * default automatic brightness steps, and compares schedules. Reading uses Attribute and
 * EnableAttribute on "<xmlattr>" children. Writing builds each subtree with Add and AddAttributes
 * and then appends it to the node. Both constructors fill the two constant step tables first, and
 * Steps picks one of them by m_type. The tree reader then clears the lists the value constructor
 * filled.
 */
#include "KzNormalProperty.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

namespace {

const wchar_t* const AttributesKey = L"<xmlattr>";
const wchar_t* const DefaultTime = L"00:00:00";
// Index order matches m_weekDays (Monday first), and the same array serves both reading and
// writing, so the keys always round-trip.
const wchar_t* const WeekDayKeys[7] = {L"monday", L"tuesday",   L"wednesday", L"thursday",
                                       L"friday", L"staturday", L"sunday"};
// Entries put in each timer list by the value constructor.
constexpr size_t DefaultTimerEntries = 4;

// The light readings of the automatic steps, the same in both step tables.
constexpr uint32_t StepLights[KzNormalProperty::AutoLightTableSize] = {
    10, 24, 60, 148, 280, 437, 550, 693, 873, 1100, 1793, 3336, 6207, 11551, 21495, 40000};

// A one-level path: the key is taken whole, whatever characters it holds.
Tree::path_type Key(const wchar_t* key)
{
    // With zero as separator, no character splits the key, so "<xmlattr>" and any dotted name stay
    // one level.
    return Tree::path_type(key, L'\0');
}

// ---- reading --------------------------------------------------------------------------------

// The "<xmlattr>" child of element (the first one), or null.
const Tree* Attributes(const Tree& element)
{
    // The optional holds a reference into element, so the returned pointer lives only as long as
    // element does.
    const auto found = element.get_child_optional(Key(AttributesKey));
    return found ? &*found : nullptr;
}

// An attribute of element by the property tree's standard conversion: def when the element
// has no attributes, the attribute is missing or its text does not convert.
template <class T>
T Attribute(const Tree& element, const wchar_t* name, const T& def)
{
    const Tree* attributes = Attributes(element);
    // The get overload that takes a default returns it both when the path is missing and when the
    // text fails to convert; it never throws.
    return attributes != nullptr ? attributes->get<T>(Key(name), def) : def;
}

std::wstring TextAttribute(const Tree& element, const wchar_t* name, const wchar_t* def)
{
    return Attribute<std::wstring>(element, name, std::wstring(def));
}

// An entry flag: set only when the attribute converts to the integer 1.
bool EnableAttribute(const Tree& element)
{
    // Only exactly 1 counts: "2", "-1" or "true" all give false.
    return Attribute<int>(element, L"enable", 0) == 1;
}

// ---- writing --------------------------------------------------------------------------------

using Attrs = std::initializer_list<std::pair<const wchar_t*, std::wstring>>;

// Appends a child, even when one of that key exists.
void Add(Tree& parent, const wchar_t* key, Tree child)
{
    // push_back never replaces, which the repeated "value" entries of a list need; put would
    // overwrite the first one.
    parent.push_back(Tree::value_type(key, std::move(child)));
}

void AddAttributes(Tree& parent, Attrs attributes)
{
    Tree holder;
    for (const auto& attribute : attributes)
        Add(holder, attribute.first, Tree(attribute.second));
    // The attributes go in as one more child after those already added, and the reader scans every
    // child whatever its position.
    Add(parent, AttributesKey, std::move(holder));
}

Tree Element(Attrs attributes)
{
    Tree element;
    AddAttributes(element, attributes);
    return element;
}

std::wstring EntryFlag(bool value)
{
    // Entry flags use 1 or 0, which EnableAttribute reads back as true or false.
    return value ? L"1" : L"0";
}

std::wstring Word(bool value)
{
    // These words convert back through get<bool>.
    return value ? L"true" : L"false";
}

std::wstring Decimal(long long value)
{
    return std::to_wstring(value);
}

bool SameText(const wchar_t (&a)[KZ_TIMETEXT_SIZE], const wchar_t (&b)[KZ_TIMETEXT_SIZE])
{
    // Characters after the first zero are ignored, so two fields with equal text but different
    // tails compare equal.
    return KzTimeText(a) == KzTimeText(b);
}

}  // namespace

KzNormalProperty::KzNormalProperty(uint32_t type, bool vmf)
    : m_powerTimers(DefaultTimerEntries),
      m_lightTimers(DefaultTimerEntries),
      m_volumeTimers(DefaultTimerEntries),
      m_type(type),
      m_vmf(vmf)
{
    // k 0 gives levels 0 (type table) and 15 (other table); k 15 gives 15 and 255; the light
    // readings are shared.
    for (uint32_t k = 0; k < AutoLightTableSize; ++k) {
        m_autoLightSteps15[k] = KZ_AUTOLIGHT{k, StepLights[k]};
        m_autoLightSteps[k] = KZ_AUTOLIGHT{16 * k + 15, StepLights[k]};
    }
    // This has to run after the loop, because it copies from the table just filled, chosen by
    // m_type from the initializer list.
    const StepTable& steps = Steps();
    m_autoLights.assign(steps.begin(), steps.end());
}

KzNormalProperty::KzNormalProperty(const Tree& node, uint32_t type)
    : KzNormalProperty(type, false)
{
    // Lists and dates start empty, so only the tree's entries remain; m_type and the step tables
    // stay as the delegated constructor set them.
    m_powerTimers.clear();
    m_lightTimers.clear();
    m_volumeTimers.clear();
    m_autoLights.clear();
    m_startDate.clear();
    m_endDate.clear();

    try {
        for (const auto& child : node) {
            const std::wstring& key = child.first;
            const Tree& element = child.second;
            if (key == L"power") {
                for (const auto& item : element) {
                    if (item.first == AttributesKey) {
                        // Required: a missing or unreadable mode fails the reader.
                        m_powerMode = item.second.get<int32_t>(Key(L"mode"));
                    } else if (item.first == L"manual") {
                        m_powerManual = ToInt(item.second.data());
                    } else if (item.first == L"timer") {
                        for (const auto& entry : item.second) {
                            if (entry.first == AttributesKey) {
                                const Tree& a = entry.second;
                                m_advance = a.get<bool>(Key(L"advance"), false);
                                m_startDate = a.get<std::wstring>(Key(L"startdate"), L"");
                                m_endDate = a.get<std::wstring>(Key(L"enddate"), L"");
                                // A missing weekday attribute counts as on, so an older tree
                                // without them enables every day.
                                for (size_t day = 0; day < m_weekDays.size(); ++day)
                                    m_weekDays[day] = a.get<bool>(Key(WeekDayKeys[day]), true);
                            } else if (entry.first == L"value") {
                                KZ_POWER power;
                                power.enable = EnableAttribute(entry.second);
                                KzSetTimeText(power.start,
                                              TextAttribute(entry.second, L"start", DefaultTime));
                                KzSetTimeText(power.end,
                                              TextAttribute(entry.second, L"end", DefaultTime));
                                m_powerTimers.push_back(power);
                            }
                        }
                    }
                }
            } else if (key == L"light") {
                for (const auto& item : element) {
                    if (item.first == AttributesKey) {
                        // Here a missing or bad mode falls back to 0 instead of failing, unlike
                        // the power mode.
                        m_lightMode = item.second.get<int>(Key(L"mode"), 0);
                        // vmf is read again here, overriding the false the delegated constructor
                        // got; a tree without it keeps false.
                        m_vmf = item.second.get<bool>(Key(L"vmf"), false);
                    } else if (item.first == L"manual") {
                        m_lightManual = ToInt(item.second.data());
                    } else if (item.first == L"timer") {
                        for (const auto& entry : item.second) {
                            if (entry.first != L"value")
                                continue;
                            KZ_LIGHT light;
                            light.enable = EnableAttribute(entry.second);
                            KzSetTimeText(light.timestr,
                                          TextAttribute(entry.second, L"timestr", DefaultTime));
                            light.bright = Attribute<int32_t>(entry.second, L"bright", 1);
                            m_lightTimers.push_back(light);
                        }
                    } else if (item.first == L"auto") {
                        // Version 0 steps carry only their light reading as data and take the
                        // default level of their position; later versions carry both as
                        // attributes.
                        const auto version = Attribute<uint32_t>(item.second, L"version", 0u);
                        uint32_t index = 0;
                        for (const auto& entry : item.second) {
                            if (entry.first != L"value")
                                continue;
                            // Default level by position: type 15 at index 3 gives 3, other types
                            // give (3+1)*16-1 = 63; index 0 gives 0 for type 15, raised to 1
                            // below.
                            uint32_t level = m_type == LevelStepType ? index : (index + 1) * 16 - 1;
                            if (level == 0)
                                level = 1;
                            KZ_AUTOLIGHT step;
                            if (version == 0) {
                                step.level = level;
                                // lexical_cast throws bad_lexical_cast on text that is not an
                                // unsigned integer; that is caught below like every other reading
                                // error.
                                step.light = boost::lexical_cast<uint32_t>(entry.second.data());
                            } else {
                                step.level = Attribute<uint32_t>(entry.second, L"level", level);
                                // A version 1 step without "light" falls back to 10000, not to a
                                // table value.
                                step.light = Attribute<uint32_t>(entry.second, L"light", 10000u);
                            }
                            m_autoLights.push_back(step);
                            // index counts only "value" children, so attributes or other keys
                            // between steps do not shift the default levels.
                            ++index;
                        }
                    }
                }
            } else if (key == L"volume") {
                // The data of "volume" itself; a non-integer text throws through ToInt.
                m_volume = ToInt(element.data());
            } else if (key == L"volumetiming") {
                for (const auto& item : element) {
                    if (item.first == AttributesKey) {
                        m_volumeTimingMode = item.second.get<int>(Key(L"mode"), 0);
                    } else if (item.first == L"timer") {
                        for (const auto& entry : item.second) {
                            if (entry.first != L"value")
                                continue;
                            KZ_VOLUME volume;
                            volume.enable = EnableAttribute(entry.second);
                            volume.volume = Attribute<int32_t>(entry.second, L"volume", 0);
                            KzSetTimeText(volume.timestr,
                                          TextAttribute(entry.second, L"timestr", DefaultTime));
                            m_volumeTimers.push_back(volume);
                        }
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        // Wraps any reading error in runtime_error with throw location; fields already assigned
        // are lost with the half-built object.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzNormalProperty::Save(Tree& node) const
{
    Tree power;
    // manual is written as its own child's data, which the reader takes with ToInt.
    Add(power, L"manual", Tree(Decimal(m_powerManual)));
    {
        Tree timer;
        for (const KZ_POWER& entry : m_powerTimers)
            Add(timer, L"value", Element({{L"enable", EntryFlag(entry.enable)},
                                          {L"start", KzTimeText(entry.start)},
                                          {L"end", KzTimeText(entry.end)}}));
        // These attributes follow the "value" children inside timer; the reader matches by key, so
        // order does not matter.
        AddAttributes(timer, {{L"advance", Word(m_advance)},
                              {L"startdate", m_startDate},
                              {L"enddate", m_endDate},
                              {WeekDayKeys[0], Word(m_weekDays[0])},
                              {WeekDayKeys[1], Word(m_weekDays[1])},
                              {WeekDayKeys[2], Word(m_weekDays[2])},
                              {WeekDayKeys[3], Word(m_weekDays[3])},
                              {WeekDayKeys[4], Word(m_weekDays[4])},
                              {WeekDayKeys[5], Word(m_weekDays[5])},
                              {WeekDayKeys[6], Word(m_weekDays[6])}});
        Add(power, L"timer", std::move(timer));
    }
    // Any power mode as its signed decimal text: for 0 and up the same as its unsigned text,
    // and a negative mode is not turned into a number the reader's 32-bit signed field refuses.
    AddAttributes(power, {{L"mode", Decimal(m_powerMode)}});
    Add(node, L"power", std::move(power));

    Tree light;
    Add(light, L"manual", Tree(Decimal(m_lightManual)));
    {
        Tree timer;
        for (const KZ_LIGHT& entry : m_lightTimers)
            Add(timer, L"value", Element({{L"enable", EntryFlag(entry.enable)},
                                          {L"timestr", KzTimeText(entry.timestr)},
                                          {L"bright", Decimal(entry.bright)}}));
        Add(light, L"timer", std::move(timer));
    }
    {
        Tree steps;
        for (const KZ_AUTOLIGHT& step : m_autoLights)
            Add(steps, L"value", Element({{L"level", Decimal(step.level)},
                                          {L"light", Decimal(step.light)}}));
        // Version 1 makes the reader take level and light from attributes instead of the version 0
        // data form.
        AddAttributes(steps, {{L"version", L"1"}});
        Add(light, L"auto", std::move(steps));
    }
    AddAttributes(light, {{L"mode", Decimal(m_lightMode)}, {L"vmf", Word(m_vmf)}});
    Add(node, L"light", std::move(light));

    // Unlike the other sections, volume goes through PutText, so it is a plain leaf.
    PutText(node, L"volume", Decimal(m_volume));

    Tree volumeTiming;
    {
        Tree timer;
        for (const KZ_VOLUME& entry : m_volumeTimers)
            Add(timer, L"value", Element({{L"enable", EntryFlag(entry.enable)},
                                          {L"timestr", KzTimeText(entry.timestr)},
                                          {L"volume", Decimal(entry.volume)}}));
        Add(volumeTiming, L"timer", std::move(timer));
    }
    AddAttributes(volumeTiming, {{L"mode", Decimal(m_volumeTimingMode)}});
    Add(node, L"volumetiming", std::move(volumeTiming));
}

int KzNormalProperty::GetDefaultAutoLight(uint32_t count, std::vector<KZ_AUTOLIGHT>& out) const
{
    // Example: count 20 gives the table's 16 steps, then 4 copies of its step 15; count 0 gives
    // only step 0.
    if (count == 0)
        count = 1;
    if (count > MaxAutoLightCount)
        count = MaxAutoLightCount;
    const StepTable& steps = Steps();
    out.clear();
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(steps[i < AutoLightTableSize ? i : AutoLightTableSize - 1]);
    return 0;
}

const KzNormalProperty::StepTable& KzNormalProperty::Steps() const
{
    // Any type other than 15 gets the 15..255 table.
    return m_type == LevelStepType ? m_autoLightSteps15 : m_autoLightSteps;
}

bool KzNormalProperty::operator==(const KzNormalProperty& other) const
{
    auto fields = [](const KzNormalProperty& p) {
        return std::tie(p.m_powerMode, p.m_powerManual, p.m_lightMode, p.m_lightManual,
                        p.m_volumeTimingMode, p.m_volume, p.m_type, p.m_vmf, p.m_advance,
                        p.m_startDate, p.m_endDate, p.m_weekDays);
    };
    // The scalar fields are compared first, and the lists are only walked when all of them agree.
    if (fields(*this) != fields(other))
        return false;

    // Generic lambda, so one size-then-element check serves all four entry types through the
    // sameEntry predicate given.
    auto sameLists = [](const auto& a, const auto& b, auto sameEntry) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameEntry(a[i], b[i]))
                return false;
        return true;
    };
    return sameLists(m_powerTimers, other.m_powerTimers,
                     [](const KZ_POWER& a, const KZ_POWER& b) {
                         return a.enable == b.enable && SameText(a.start, b.start) &&
                                SameText(a.end, b.end);
                     }) &&
           sameLists(m_lightTimers, other.m_lightTimers,
                     [](const KZ_LIGHT& a, const KZ_LIGHT& b) {
                         return a.enable == b.enable && a.bright == b.bright &&
                                SameText(a.timestr, b.timestr);
                     }) &&
           sameLists(m_volumeTimers, other.m_volumeTimers,
                     [](const KZ_VOLUME& a, const KZ_VOLUME& b) {
                         return a.enable == b.enable && a.volume == b.volume &&
                                SameText(a.timestr, b.timestr);
                     }) &&
           sameLists(m_autoLights, other.m_autoLights,
                     [](const KZ_AUTOLIGHT& a, const KZ_AUTOLIGHT& b) {
                         return a.level == b.level && a.light == b.light;
                     });
}
