<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Device_Agreement</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VU-DO(Ruz.E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RA-DO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set protocol ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set protocol error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Clearpass</name>
    <message>
        <source>Clear password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device clear password ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device clear password error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password verification successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password verification failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Firmupdate</name>
    <message>
        <source>Firmware upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current firmware version is %1
Modify time is %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Currently the latest version, no upgrade required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current file firmware version is %1
being upgraded?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The latest firmware version is %1 
being upgraded...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade completed 
The current firmware version is %1 
Please restart the app or reconnect to WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgrade error 
The current firmware version is %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current file firmware version is %1
not support upgrading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Is the latest firmware version %1 
being upgraded?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open REL Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REL Files(*REL *rel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware file error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device firmware file unsupport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware file not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update succeeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to find firmware, please go to the firmware list to download</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Firmware</name>
    <message>
        <source>Firmware Maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file was not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to find firmware, please go to the firmware list to download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file name is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware file error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device firmware file unsupport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update succeeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware update failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VU-DO(Ruz.E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KZ-USMW(Rev.C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KZ-USWD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save firmware to the firmware folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Firmwarelst</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Modbus</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>22</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set modbus ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set modbus error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Modbus_address</name>
    <message>
        <source>Device Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Modbus_baudrate</name>
    <message>
        <source>Baudrate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Search</name>
    <message>
        <source>Search Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No devices found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Sensor_correctlst</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Correction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device sensor turned off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device sensor turned on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Sensor_correctset</name>
    <message>
        <source>Correction value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A(compensation coefficient)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B(Offset)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display Value=A*(Sample value)+B</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Sensorinfo</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data read is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data read error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete software password?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data refresh is complete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Sensorlst</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensing quantity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device sensor turned off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device sensor turned on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Setup</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensing quantity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Correction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connections settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor configuration tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version 1.0.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device not connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Wifi</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wifi setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Wifi_pass</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;*No need to enter password when not set&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please input new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>please confirm password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password length must be 6 digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter complete password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new and confirmed password are different</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set password ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set password error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Device_Wifi_setup</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wifi setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KZ-WIFI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password is 8-16 digits long </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi Opening duration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi password at least 8 digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi name cannot be empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi name too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set wifi ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device set wifi error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KzString</name>
    <message>
        <source>Dust</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Noise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Air pressure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>temperature humidity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wind direction and speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Particles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Humidity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wind speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wind power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wind direction (angle)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wind direction (0..7)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>north wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>north-east wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>east wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>southeast wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>south wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>southwest wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>west wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>northwest wind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PM1.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PM2.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PM10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;0.5um</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;1.0um</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;2.5um</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;5um</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;10um</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>db</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%RH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lux</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KPa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ppm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>m/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Farsi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polski</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thai</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traditional Chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadingDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>All devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sensor available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh data completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data read is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data read error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device not turned on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToastClass</name>
    <message>
        <source>Toast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
