<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KzString</name>
    <message>
        <source>Dust</source>
        <translation>粉尘</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>噪声</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Air pressure</source>
        <translation>气压</translation>
    </message>
    <message>
        <source>temperature humidity</source>
        <translation>温湿度</translation>
    </message>
    <message>
        <source>Wind direction and speed</source>
        <translation>风向风速</translation>
    </message>
    <message>
        <source>Particles</source>
        <translation>颗粒物</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Humidity</source>
        <translation>湿度</translation>
    </message>
    <message>
        <source>wind speed</source>
        <translation>风速</translation>
    </message>
    <message>
        <source>wind power</source>
        <translation>风力</translation>
    </message>
    <message>
        <source>wind direction (angle)</source>
        <translation>风向(角度)</translation>
    </message>
    <message>
        <source>wind direction (0..7)</source>
        <translation>风向</translation>
    </message>
    <message>
        <source>north wind</source>
        <translation>北风</translation>
    </message>
    <message>
        <source>north-east wind</source>
        <translation>东北风</translation>
    </message>
    <message>
        <source>east wind</source>
        <translation>东风</translation>
    </message>
    <message>
        <source>southeast wind</source>
        <translation>东南风</translation>
    </message>
    <message>
        <source>south wind</source>
        <translation>南风</translation>
    </message>
    <message>
        <source>southwest wind</source>
        <translation>西南风</translation>
    </message>
    <message>
        <source>west wind</source>
        <translation>西风</translation>
    </message>
    <message>
        <source>northwest wind</source>
        <translation>西北风</translation>
    </message>
    <message>
        <source>level</source>
        <translation>级</translation>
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
        <translation>阿拉伯文</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>保加利亚</translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation>克罗地亚</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Farsi</source>
        <translation>波斯语</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法语</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德语</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>希伯来语</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日本语</translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation>哈萨克斯坦</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>朝鲜语</translation>
    </message>
    <message>
        <source>Polski</source>
        <translation>波兰</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>葡萄牙</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>罗马尼亚</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>俄语</translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙语</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>泰文</translation>
    </message>
    <message>
        <source>Traditional Chinese</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>土耳其</translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation>越南文</translation>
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
