<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Device_Agreement</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation>协议</translation>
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
        <translation>确定</translation>
    </message>
    <message>
        <source>Device set protocol ok</source>
        <translation>设备设置协议成功</translation>
    </message>
    <message>
        <source>Device set protocol error</source>
        <translation>设备设置协议失败</translation>
    </message>
</context>
<context>
    <name>Device_Clearpass</name>
    <message>
        <source>Clear password</source>
        <translation>清除密码</translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation>请输入通信密码</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码管理</translation>
    </message>
    <message>
        <source>Device clear password ok</source>
        <translation>设备清除密码成功</translation>
    </message>
    <message>
        <source>Device clear password error</source>
        <translation>设备清除密码错误</translation>
    </message>
    <message>
        <source>Password verification successful</source>
        <translation>密码验证成功</translation>
    </message>
    <message>
        <source>Password verification failed</source>
        <translation>密码验证失败</translation>
    </message>
</context>
<context>
    <name>Device_Firmupdate</name>
    <message>
        <source>Firmware upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>The current firmware version is %1
Modify time is %2</source>
        <translation>当前固件版本 %1
修改时间 %2</translation>
    </message>
    <message>
        <source>Currently the latest version, no upgrade required</source>
        <translation>当前已是最新版本，无需升级</translation>
    </message>
    <message>
        <source>The current file firmware version is %1
being upgraded?</source>
        <translation>当前文件固件版本 %1
是否进行升级?</translation>
    </message>
    <message>
        <source>The latest firmware version is %1 
being upgraded...</source>
        <translation>最新固件版本为 %1 
升级中...</translation>
    </message>
    <message>
        <source>Upgrade completed 
The current firmware version is %1 
Please restart the app or reconnect to WiFi</source>
        <translation>更新完成
当前固件版本是%1
请重启App或重连Wifi</translation>
    </message>
    <message>
        <source>Upgrade error 
The current firmware version is %1</source>
        <translation>更新失败
当前固件版本是%1</translation>
    </message>
    <message>
        <source>The current file firmware version is %1
not support upgrading</source>
        <translation>当前文件固件版本%1
不支持升级</translation>
    </message>
    <message>
        <source>Is the latest firmware version %1 
being upgraded?</source>
        <translation>最新固件版本为 %1 
是否进行升级?</translation>
    </message>
    <message>
        <source>Open REL Files</source>
        <translation>打开固件文件</translation>
    </message>
    <message>
        <source>REL Files(*REL *rel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device check firmware ok</source>
        <translation>设备查询固件成功</translation>
    </message>
    <message>
        <source>Device check firmware error</source>
        <translation>设备查询固件错误</translation>
    </message>
    <message>
        <source>Device check firmware file error</source>
        <translation>查询固件文件错误</translation>
    </message>
    <message>
        <source>Device firmware file unsupport</source>
        <translation>设备固件不支持</translation>
    </message>
    <message>
        <source>Firmware file not exist</source>
        <translation>固件文件不存在</translation>
    </message>
    <message>
        <source>Firmware update succeeded</source>
        <translation>固件更新成功</translation>
    </message>
    <message>
        <source>Firmware update failed</source>
        <translation>固件更新失败</translation>
    </message>
    <message>
        <source>Unable to find firmware, please go to the firmware list to download</source>
        <translation>为找到固件文件，请在固件列表中先下载</translation>
    </message>
</context>
<context>
    <name>Device_Firmware</name>
    <message>
        <source>Firmware Maintenance</source>
        <translation>固件维护</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Modify time</source>
        <translation>修改时间</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Device check firmware ok</source>
        <translation>设备查询固件成功</translation>
    </message>
    <message>
        <source>Device check firmware error</source>
        <translation>设备查询固件错误</translation>
    </message>
    <message>
        <source>Device not connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>The firmware file was not found</source>
        <translation>固件文件未找到</translation>
    </message>
    <message>
        <source>Unable to find firmware, please go to the firmware list to download</source>
        <translation>未找到固件文件，请在固件列表中先下载</translation>
    </message>
    <message>
        <source>The firmware file name is empty</source>
        <translation>固件文件名为空</translation>
    </message>
    <message>
        <source>Device check firmware file error</source>
        <translation>查询固件文件错误</translation>
    </message>
    <message>
        <source>Device firmware file unsupport</source>
        <translation>设备固件不支持</translation>
    </message>
    <message>
        <source>Firmware update succeeded</source>
        <translation>固件更新成功</translation>
    </message>
    <message>
        <source>Firmware update failed</source>
        <translation>固件更新失败</translation>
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
        <translation>无法将固件保存到固件文件夹</translation>
    </message>
</context>
<context>
    <name>Device_Firmwarelst</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Firmware File</source>
        <translation>固件文件</translation>
    </message>
</context>
<context>
    <name>Device_Modbus</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Modbus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Address</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <source>22</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>9600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Device set modbus ok</source>
        <translation>设备设置modbus参数成功</translation>
    </message>
    <message>
        <source>Device set modbus error</source>
        <translation>设备设置modbus参数错误</translation>
    </message>
</context>
<context>
    <name>Device_Modbus_address</name>
    <message>
        <source>Device Address</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>Device_Modbus_baudrate</name>
    <message>
        <source>Baudrate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>Device_Search</name>
    <message>
        <source>Search Device</source>
        <translation>搜索设备</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>No devices found</source>
        <translation>未发现设备</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
</context>
<context>
    <name>Device_Sensor_correctlst</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Correction</source>
        <translation>校正</translation>
    </message>
    <message>
        <source>Device sensor turned off</source>
        <translation>设备传感器已关闭</translation>
    </message>
    <message>
        <source>Device sensor turned on</source>
        <translation>设备传感器已启动</translation>
    </message>
</context>
<context>
    <name>Device_Sensor_correctset</name>
    <message>
        <source>Correction value</source>
        <translation>校正值</translation>
    </message>
    <message>
        <source>A(compensation coefficient)</source>
        <translation>A(补偿系数)</translation>
    </message>
    <message>
        <source>1.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B(Offset)</source>
        <translation>B(偏移值)</translation>
    </message>
    <message>
        <source>0.00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Display Value=A*(Sample value)+B</source>
        <translation>显示值=A*采样值+B</translation>
    </message>
</context>
<context>
    <name>Device_Sensorinfo</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Data read is empty</source>
        <translation>数据读取为空</translation>
    </message>
    <message>
        <source>Data read error</source>
        <translation>数据读取错误</translation>
    </message>
    <message>
        <source>tip</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Delete software password?</source>
        <translation>删除软件密码?</translation>
    </message>
    <message>
        <source>Data refresh is complete</source>
        <translation>数据刷新完成</translation>
    </message>
</context>
<context>
    <name>Device_Sensorlst</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Sensing quantity</source>
        <translation>传感量</translation>
    </message>
    <message>
        <source>Device sensor turned off</source>
        <translation>设备传感器已关闭</translation>
    </message>
    <message>
        <source>Device sensor turned on</source>
        <translation>设备传感器已启动</translation>
    </message>
</context>
<context>
    <name>Device_Setup</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Sensor settings</source>
        <translation>传感器设置</translation>
    </message>
    <message>
        <source>Sensing quantity</source>
        <translation>传感量</translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation>协议</translation>
    </message>
    <message>
        <source>Correction</source>
        <translation>校正</translation>
    </message>
    <message>
        <source>Firmware Maintenance</source>
        <translation>固件维护</translation>
    </message>
    <message>
        <source>Connections settings</source>
        <translation>连接设置</translation>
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
        <translation>关于</translation>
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
        <translation>设备未连接</translation>
    </message>
</context>
<context>
    <name>Device_Wifi</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wifi setup</source>
        <translation>WiFi设置</translation>
    </message>
    <message>
        <source>Communication password</source>
        <translation>通信密码</translation>
    </message>
</context>
<context>
    <name>Device_Wifi_pass</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Communication password</source>
        <translation>通信密码</translation>
    </message>
    <message>
        <source>Original password</source>
        <translation>原密码</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;*No need to enter password when not set&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;*未设置通讯密码时无需输入&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Please input new password</source>
        <translation>请输入新密码</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>please confirm password</source>
        <translation>请输入确认密码</translation>
    </message>
    <message>
        <source>Password length must be 6 digits</source>
        <translation>密码长度必须6位</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Clear password</source>
        <translation>清除密码</translation>
    </message>
    <message>
        <source>Please enter complete password</source>
        <translation>请输入完整密码</translation>
    </message>
    <message>
        <source>The new and confirmed password are different</source>
        <translation>新密码和确认密码不同</translation>
    </message>
    <message>
        <source>Device set password ok</source>
        <translation>设备设置密码成功</translation>
    </message>
    <message>
        <source>Device set password error</source>
        <translation>设备设置密码错误</translation>
    </message>
</context>
<context>
    <name>Device_Wifi_setup</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Wifi setup</source>
        <translation>WiFi设置</translation>
    </message>
    <message>
        <source>WiFi Name</source>
        <translation>WiFi名称</translation>
    </message>
    <message>
        <source>KZ-WIFI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi password</source>
        <translation>WiFi密码</translation>
    </message>
    <message>
        <source>Please enter the password</source>
        <translation>请输入WiFi密码</translation>
    </message>
    <message>
        <source>The password is 8-16 digits long </source>
        <translation>密码长度为8-16位</translation>
    </message>
    <message>
        <source>WiFi Opening duration</source>
        <translation>WiFi开放时限</translation>
    </message>
    <message>
        <source>15min</source>
        <translation>15分钟</translation>
    </message>
    <message>
        <source>30min</source>
        <translation>30分钟</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>WiFi password at least 8 digits</source>
        <translation>Wifi密码至少8位</translation>
    </message>
    <message>
        <source>WiFi name cannot be empty</source>
        <translation>Wifi名称不能为空</translation>
    </message>
    <message>
        <source>WiFi name too long</source>
        <translation>WiFi名称过长</translation>
    </message>
    <message>
        <source>Device set wifi ok</source>
        <translation>设备设置wifi参数成功</translation>
    </message>
    <message>
        <source>Device set wifi error</source>
        <translation>设备设置wifi参数错误</translation>
    </message>
</context>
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
    <name>MainWindow</name>
    <message>
        <source>All devices</source>
        <translation>所有设备</translation>
    </message>
    <message>
        <source>No sensor available</source>
        <translation>暂无传感量信息</translation>
    </message>
    <message>
        <source>Device not connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>Refresh data completed</source>
        <translation>刷新数据完成</translation>
    </message>
    <message>
        <source>Data read is empty</source>
        <translation>数据读取为空</translation>
    </message>
    <message>
        <source>Data read error</source>
        <translation>数据读取错误</translation>
    </message>
    <message>
        <source>Device not turned on</source>
        <translation>设备未打开</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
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
