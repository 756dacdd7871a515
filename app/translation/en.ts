<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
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
