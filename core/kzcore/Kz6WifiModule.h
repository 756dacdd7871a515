#pragma once
// One Wi-Fi module that answered the broadcast parameter query "AT+CHECKPAR": its mode, the
// access-point and station fields of its answer, and the address it answered from. A new
// record has empty texts and zero numbers; the fields its answer does not give keep them.

#include <string>

struct KZ6_WIFIMODULE {
    int mode = 0;            // field 0: 1 station, 2 access point, 3 both
    std::wstring apText1;    // access-point field 1
    std::wstring apText2;    // access-point field 2
    std::wstring apText3;    // access-point field 5
    int apNumber3 = 0;       // access-point field 6
    int apNumber1 = 0;       // access-point field 3
    int apNumber2 = 0;       // access-point field 4
    std::wstring staText1;   // station field 1
    std::wstring staText2;   // station field 2
    std::wstring staText3;   // station field 3
    int staNumber = 0;       // station field 4
    std::wstring address;    // the dotted IPv4 address the answer came from
};
