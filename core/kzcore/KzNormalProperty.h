#pragma once
// The schedule settings of a station's display: when it is powered (a power mode, a manual
// value, timer entries limited by a date range and by weekdays), how bright it is (a mode, a
// manual value, timer entries and automatic steps that map an ambient light reading to a
// brightness level) and how loud it is (a volume, a timing mode and timer entries).
//
// Tree form (attributes stand under "<xmlattr>" children, as in Boost's XML representation):
//
//   power        <xmlattr> mode
//     manual
//     timer      <xmlattr> advance startdate enddate monday ... staturday sunday
//       value    <xmlattr> enable start end            (one per power timer entry)
//   light        <xmlattr> mode vmf
//     manual
//     timer
//       value    <xmlattr> enable timestr bright       (one per brightness timer entry)
//     auto       <xmlattr> version
//       value    <xmlattr> level light                 (one per automatic step)
//   volume
//   volumetiming <xmlattr> mode
//     timer
//       value    <xmlattr> enable timestr volume       (one per volume timer entry)
//
// The key for Saturday is spelled "staturday", in both directions. Entry flags are written as
// 1 or 0, the other flags as "true" or "false".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "KzNormalEntries.h"

class KzNormalProperty {
public:
    static constexpr uint32_t AutoLightTableSize = 16;  // steps of each built-in step table
    static constexpr uint32_t MaxAutoLightCount = 32;   // most steps GetDefaultAutoLight gives
    static constexpr uint32_t LevelStepType = 15;       // the type whose levels go 0, 1, ..., 15

    // Power mode 0, manual 1; light mode 0, manual 255; volume 50, timing mode 0; four default
    // entries in each timer list; the 16 steps of the type's table as automatic steps; no
    // advance, no dates, every weekday on.
    KzNormalProperty(uint32_t type, bool vmf);

    // Reads the tree form from the children of node. Starts from empty lists and dates, volume
    // 50 and timing mode 0; fields that the tree does not give keep the values of the
    // constructor above (vmf false). Attributes read with a default fall back to it when they
    // are missing or do not convert. Fails with a std::exception (also a boost::exception
    // carrying this constructor's signature, file and line) whose what() is the original
    // message when the "power" attributes lack "mode", when that "mode" or a "manual" or
    // "volume" text is no integer, or when an automatic step of version 0 carries no unsigned
    // integer.
    KzNormalProperty(const boost::property_tree::wptree& node, uint32_t type);

    KzNormalProperty(const KzNormalProperty&) = default;
    KzNormalProperty& operator=(const KzNormalProperty&) = default;
    KzNormalProperty(KzNormalProperty&&) = default;
    KzNormalProperty& operator=(KzNormalProperty&&) = default;
    virtual ~KzNormalProperty() = default;

    // Adds "power", "light" and "volumetiming" to node and puts "volume" (replacing the data of
    // an existing "volume" child). A negative power mode is written with its minus sign, so
    // that it reads back.
    void Save(boost::property_tree::wptree& node) const;

    // Fills out with count default steps (count 0 counts as 1, above 32 as 32): the steps of
    // the type's table in order, then copies of its last step. Returns 0.
    virtual int GetDefaultAutoLight(uint32_t count, std::vector<KZ_AUTOLIGHT>& out) const;

    // Every field but the constant step tables; time texts compare up to their zero.
    bool operator==(const KzNormalProperty& other) const;
    bool operator!=(const KzNormalProperty& other) const { return !(*this == other); }

    int32_t m_powerMode = 0;                  // "mode" attribute of "power"
    int m_powerManual = 1;                    // "manual" of "power"
    std::vector<KZ_POWER> m_powerTimers;      // "power"/"timer"/"value"
    std::vector<KZ_LIGHT> m_lightTimers;      // "light"/"timer"/"value"
    std::vector<KZ_VOLUME> m_volumeTimers;    // "volumetiming"/"timer"/"value"
    int m_lightMode = 0;                      // "mode" attribute of "light"
    int m_lightManual = 255;                  // "manual" of "light"
    int m_volumeTimingMode = 0;               // "mode" attribute of "volumetiming"
    int m_volume = 50;                        // "volume"
    uint32_t m_type = 0;                      // not in the tree form
    std::vector<KZ_AUTOLIGHT> m_autoLights;   // "light"/"auto"/"value"
    bool m_vmf = false;                       // "vmf" attribute of "light"
    bool m_advance = false;                   // "advance" attribute of "power"/"timer"
    std::wstring m_startDate;                 // "startdate" attribute of "power"/"timer"
    std::wstring m_endDate;                   // "enddate" attribute of "power"/"timer"
    std::array<bool, 7> m_weekDays{{true, true, true, true, true, true, true}};  // Monday first

private:
    using StepTable = std::array<KZ_AUTOLIGHT, AutoLightTableSize>;

    // The step table that applies to m_type.
    const StepTable& Steps() const;

    // The two step tables (levels 0..15 for type 15, 15, 31, ..., 255 otherwise), filled with
    // the same constants by every constructor and never written otherwise.
    StepTable m_autoLightSteps15;
    StepTable m_autoLightSteps;
};
