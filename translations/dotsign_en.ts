<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AppTitle</name>
    <message>
        <source>DotSign LED 显示屏编辑系统</source>
        <translation>DotSign LED Sign Editor</translation>
    </message>
</context>
<context>
    <name>ClockPanel</name>
    <message>
        <source>左对齐</source>
        <translation>Align left</translation>
    </message>
    <message>
        <source>水平居中</source>
        <translation>Centre horizontally</translation>
    </message>
    <message>
        <source>右对齐</source>
        <translation>Align right</translation>
    </message>
    <message>
        <source>顶端对齐</source>
        <translation>Align top</translation>
    </message>
    <message>
        <source>垂直居中</source>
        <translation>Centre vertically</translation>
    </message>
    <message>
        <source>底端对齐</source>
        <translation>Align bottom</translation>
    </message>
    <message>
        <source>年</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>月</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>星期</source>
        <translation>Weekday</translation>
    </message>
    <message>
        <source>时</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>分</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>Second</translation>
    </message>
</context>
<context>
    <name>DataBinding</name>
    <message>
        <source>分区没有绑定数据文件。</source>
        <translation>The zone is not bound to a data file.</translation>
    </message>
    <message>
        <source>数据文件 %1 不存在。</source>
        <translation>The data file %1 does not exist.</translation>
    </message>
    <message>
        <source>数据文件 %1 不是有效的 JSON：%2。</source>
        <translation>The data file %1 is not valid JSON: %2.</translation>
    </message>
    <message>
        <source>数据文件 %1 中没有字段“%2”。</source>
        <translation>The data file %1 has no field “%2”.</translation>
    </message>
    <message>
        <source>节目 %1 没有文字分区 %2。</source>
        <translation>Program %1 has no text zone %2.</translation>
    </message>
    <message>
        <source>数据绑定的文件名、字段和模板都只能有一行。</source>
        <translation>The data file name, field and template of a binding must each be one line.</translation>
    </message>
</context>
<context>
    <name>DeviceContext</name>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>不是RTF文件。</source>
        <translation>Not an RTF file.</translation>
    </message>
    <message>
        <source>RTF文件的嵌套层次太深，只读出了其中的一部分。</source>
        <translation>The RTF file is nested too deeply; only part of it was read.</translation>
    </message>
    <message>
        <source>文档文件已损坏，只读出了其中的一部分。</source>
        <translation>The document file is damaged; only part of it was read.</translation>
    </message>
    <message>
        <source>不是图文文档文件。</source>
        <translation>Not a graphic text document file.</translation>
    </message>
    <message>
        <source>文档文件的版本 %1 比本程序新，请升级程序。</source>
        <translation>The document file is version %1, newer than this program. Please upgrade the program.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>文件读错误。</source>
        <translation>File read error.</translation>
    </message>
    <message>
        <source>粘贴的内容无法读取。</source>
        <translation>The pasted content cannot be read.</translation>
    </message>
</context>
<context>
    <name>DocumentEditor</name>
    <message>
        <source>图片太大：%1 × %2 像素。图片最大 %3 × %3 像素。</source>
        <translation>The picture is too large: %1 × %2 pixels. Pictures can be at most %3 × %3 pixels.</translation>
    </message>
    <message>
        <source>无法读取图片。</source>
        <translation>The picture cannot be read.</translation>
    </message>
    <message>
        <source>无法读取图片 %1</source>
        <translation>Cannot read the picture %1</translation>
    </message>
    <message>
        <source>粘贴的表格太长，只粘贴了前 %1 行（共 %2 行）。</source>
        <translation>The table is too long to paste whole: only its first %1 rows (of %2) were pasted. </translation>
    </message>
    <message>
        <source>粘贴的表格太宽，每个表格只粘贴了前 %1 列（原有 %2 列）。</source>
        <translation>The table is too wide: only the first %1 columns (of %2) of each table were pasted. </translation>
    </message>
    <message>
        <source>剪贴板中的内容没有改变。</source>
        <translation>The clipboard still holds all of it.</translation>
    </message>
</context>
<context>
    <name>Download</name>
    <message>
        <source>显示屏大小为 %1×%2，没有可以发送的行或列。</source>
        <translation>The sign is %1×%2; it has no rows or columns to send.</translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>请确定是否发送当前这些节目到显示屏内?<byte value="xd"/>
发送按&apos;Yes&apos;,不发送按&apos;NO&apos;.</source>
        <translation>Send these programs to the sign now?
Press &apos;Yes&apos; to send, &apos;No&apos; not to send.</translation>
    </message>
</context>
<context>
    <name>Effects</name>
    <message>
        <source>立即显示向左移动</source>
        <translation>Show at once, move left</translation>
    </message>
    <message>
        <source>立即显示向右移动</source>
        <translation>Show at once, move right</translation>
    </message>
    <message>
        <source>立即显示向上移动</source>
        <translation>Show at once, move up</translation>
    </message>
    <message>
        <source>立即显示向下移动</source>
        <translation>Show at once, move down</translation>
    </message>
    <message>
        <source>翻页</source>
        <translation>Page turn</translation>
    </message>
    <message>
        <source>从右向左移动</source>
        <translation>Move from right to left</translation>
    </message>
    <message>
        <source>从左向右移动</source>
        <translation>Move from left to right</translation>
    </message>
    <message>
        <source>从下向上移动</source>
        <translation>Move from bottom to top</translation>
    </message>
    <message>
        <source>从上向下移动</source>
        <translation>Move from top to bottom</translation>
    </message>
    <message>
        <source>从上到下卷入</source>
        <translation>Roll in from top</translation>
    </message>
    <message>
        <source>从下到上卷入</source>
        <translation>Roll in from bottom</translation>
    </message>
    <message>
        <source>左卷帘</source>
        <translation>Blind from left</translation>
    </message>
    <message>
        <source>右卷帘</source>
        <translation>Blind from right</translation>
    </message>
    <message>
        <source>随机</source>
        <translation>Random</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>无法读取文件 %1：%2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>无法复制示例项目文件 %1。</source>
        <translation>Cannot copy the sample project file %1.</translation>
    </message>
    <message>
        <source>无法创建项目文件夹 %1。</source>
        <translation>Cannot create the project folder %1.</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：同名文件已存在。</source>
        <translation>Cannot create the folder %1: a file of that name already exists.</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1。</source>
        <translation>Cannot create the folder %1.</translation>
    </message>
    <message>
        <source>无法写入文件 %1。</source>
        <translation>Cannot write the file %1.</translation>
    </message>
    <message>
        <source>无法读取文件 %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
    <message>
        <source>无法写入文件夹 %1。</source>
        <translation>Cannot write to the folder %1.</translation>
    </message>
    <message>
        <source>它不是普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>文件太大（%1 字节，最多 %2 字节）</source>
        <translation>the file is too large (%1 bytes, at most %2 bytes)</translation>
    </message>
    <message>
        <source>文字中有文本文件存不下的字符“%1”，文件 %2 没有写入。</source>
        <translation>The text holds characters a text file cannot store: “%1”. The file %2 was not written.</translation>
    </message>
</context>
<context>
    <name>FleetSend</name>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
</context>
<context>
    <name>FleetWindows</name>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>正在发送</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>显示屏列表</source>
        <translation>Sign list</translation>
    </message>
    <message>
        <source>未确认</source>
        <translation>Unconfirmed</translation>
    </message>
</context>
<context>
    <name>Icons</name>
    <message>
        <source>时</source>
        <translation>C</translation>
    </message>
    <message>
        <source>图</source>
        <translation>G</translation>
    </message>
    <message>
        <source>屏</source>
        <translation>S</translation>
    </message>
    <message>
        <source>节</source>
        <translation>P</translation>
    </message>
    <message>
        <source>文</source>
        <translation>T</translation>
    </message>
    <message>
        <source>新</source>
        <translation>N</translation>
    </message>
    <message>
        <source>开</source>
        <comment>open</comment>
        <translation>O</translation>
    </message>
    <message>
        <source>存</source>
        <translation>S</translation>
    </message>
    <message>
        <source>另</source>
        <translation>SA</translation>
    </message>
    <message>
        <source>硬</source>
        <translation>HW</translation>
    </message>
    <message>
        <source>框</source>
        <translation>B</translation>
    </message>
    <message>
        <source>亮</source>
        <translation>Br</translation>
    </message>
    <message>
        <source>定</source>
        <translation>Ti</translation>
    </message>
    <message>
        <source>发</source>
        <translation>Tx</translation>
    </message>
    <message>
        <source>校</source>
        <translation>CK</translation>
    </message>
    <message>
        <source>开</source>
        <comment>power on</comment>
        <translation>I</translation>
    </message>
    <message>
        <source>关</source>
        <translation>O</translation>
    </message>
    <message>
        <source>停</source>
        <translation>II</translation>
    </message>
    <message>
        <source>续</source>
        <translation>R</translation>
    </message>
    <message>
        <source>查</source>
        <translation>F</translation>
    </message>
    <message>
        <source>退</source>
        <translation>X</translation>
    </message>
</context>
<context>
    <name>LedLists</name>
    <message>
        <source>单字%1个LED灯大小</source>
        <translation>%1 LEDs a character</translation>
    </message>
</context>
<context>
    <name>Link</name>
    <message>
        <source>可能没有连接到控制卡或通讯线接触不好，请检查一下后重新操作。</source>
        <translation>The controller card may not be connected, or the cable may have a loose contact. Please check it and try again.</translation>
    </message>
    <message>
        <source>串口数据发送失败。</source>
        <translation>Sending data over the serial port failed.</translation>
    </message>
    <message>
        <source>信息提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>通讯连接正常。</source>
        <translation>The link works.</translation>
    </message>
    <message>
        <source>A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。</source>
        <translation>Class A card: check whether the sign shows 《通讯测试》. If it does, the link works.</translation>
    </message>
    <message>
        <source>通讯测试,通讯正常。</source>
        <translation>Link test: the link works.</translation>
    </message>
</context>
<context>
    <name>LinkAddress</name>
    <message>
        <source>“%1”不是有效的网络地址，请写成 tcp://主机:端口 或 rfc2217://主机:端口。</source>
        <translation>“%1” is not a valid network address. Write it as tcp://HOST:PORT or rfc2217://HOST:PORT.</translation>
    </message>
    <message>
        <source>网络地址“%1”中没有有效的主机名或 IP 地址。</source>
        <translation>The network address “%1” has no valid host name or IP address.</translation>
    </message>
    <message>
        <source>网络地址“%1”中的端口应是 1 到 65535 之间的数。</source>
        <translation>The port in the network address “%1” must be a number from 1 to 65535.</translation>
    </message>
    <message>
        <source>请选择一个串口或输入一个网络地址。</source>
        <translation>Choose a serial port or enter a network address.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>已开机</source>
        <translation>Sign switched on</translation>
    </message>
    <message>
        <source>开机没有成功</source>
        <translation>The sign did not switch on</translation>
    </message>
    <message>
        <source>已关机</source>
        <translation>Sign switched off</translation>
    </message>
    <message>
        <source>关机没有成功</source>
        <translation>The sign did not switch off</translation>
    </message>
    <message>
        <source>已暂停显示</source>
        <translation>Display paused</translation>
    </message>
    <message>
        <source>暂停显示没有成功</source>
        <translation>The display was not paused</translation>
    </message>
    <message>
        <source>已继续显示</source>
        <translation>Display resumed</translation>
    </message>
    <message>
        <source>继续显示没有成功</source>
        <translation>The display was not resumed</translation>
    </message>
</context>
<context>
    <name>MainWindowCommands</name>
    <message>
        <source>新建</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save &amp;As</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>添加节目</source>
        <translation>&amp;Add program</translation>
    </message>
    <message>
        <source>删除节目</source>
        <translation>&amp;Delete program</translation>
    </message>
    <message>
        <source>硬件配置</source>
        <translation>&amp;Hardware settings</translation>
    </message>
    <message>
        <source>亮度设置</source>
        <translation>&amp;Brightness</translation>
    </message>
    <message>
        <source>定时开关机设置</source>
        <translation>Scheduled &amp;on/off</translation>
    </message>
    <message>
        <source>发送节目</source>
        <translation>&amp;Send programs</translation>
    </message>
    <message>
        <source>校准时间</source>
        <translation>Set &amp;clock</translation>
    </message>
    <message>
        <source>强制开机</source>
        <translation>Force power o&amp;n</translation>
    </message>
    <message>
        <source>强制关机</source>
        <translation>Force power o&amp;ff</translation>
    </message>
    <message>
        <source>暂停显示</source>
        <translation>&amp;Pause display</translation>
    </message>
    <message>
        <source>继续显示</source>
        <translation>&amp;Resume display</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>简介</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>新建一个显示工程</source>
        <translation>Create a new project</translation>
    </message>
    <message>
        <source>打开一个显示工程</source>
        <translation>Open a project</translation>
    </message>
    <message>
        <source>保存一个显示工程</source>
        <translation>Save the project</translation>
    </message>
    <message>
        <source>另存为一个显示工程</source>
        <translation>Save the project under another name</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>添加一个节目</source>
        <translation>Add a program</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除当前选择的节目</source>
        <translation>Delete the selected program</translation>
    </message>
    <message>
        <source>显示屏硬件设置</source>
        <translation>Hardware settings of the sign</translation>
    </message>
    <message>
        <source>流水边框</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>调亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>显示屏亮度设置</source>
        <translation>Brightness settings of the sign</translation>
    </message>
    <message>
        <source>定时关机</source>
        <translation>On/Off</translation>
    </message>
    <message>
        <source>显示屏定时开关机时间设置</source>
        <translation>Scheduled on/off times of the sign</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>发送工程内的节目信息</source>
        <translation>Send the programs of the project</translation>
    </message>
    <message>
        <source>保存到U盘</source>
        <translation>USB disk</translation>
    </message>
    <message>
        <source>通过U盘把数据导入显示屏</source>
        <translation>Save the data to a USB disk to load it into the sign</translation>
    </message>
    <message>
        <source>校时</source>
        <translation>Set clock</translation>
    </message>
    <message>
        <source>校准显示屏时间</source>
        <translation>Set the clock of the sign</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>Power on</translation>
    </message>
    <message>
        <source>强制开启显示屏</source>
        <translation>Force the sign on</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Power off</translation>
    </message>
    <message>
        <source>强制关闭显示屏</source>
        <translation>Force the sign off</translation>
    </message>
    <message>
        <source>暂停显示屏信息显示</source>
        <translation>Pause what the sign shows</translation>
    </message>
    <message>
        <source>继续暂停显示屏信息显示</source>
        <translation>Resume what the sign shows</translation>
    </message>
    <message>
        <source>查找显示屏</source>
        <translation>Find sign</translation>
    </message>
    <message>
        <source>退出软件系统</source>
        <translation>Exit the application</translation>
    </message>
</context>
<context>
    <name>Player</name>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>无节目播放</source>
        <translation>No program playing</translation>
    </message>
    <message>
        <source>节目%1/%2</source>
        <translation>Program %1/%2</translation>
    </message>
    <message>
        <source>  分区%1  第%2/%3页  %4</source>
        <translation>  Zone %1  Page %2/%3  %4</translation>
    </message>
    <message>
        <source>（随机）</source>
        <translation> (random)</translation>
    </message>
    <message>
        <source>  暂停</source>
        <translation>  Paused</translation>
    </message>
    <message>
        <source>  亮度%1  %2</source>
        <translation>  Brightness %1  %2</translation>
    </message>
    <message>
        <source>显示屏的宽度或高度未知，无法播放。</source>
        <translation>The sign&apos;s width or height is unknown; nothing can be played.</translation>
    </message>
    <message>
        <source>节目%1的索引帧损坏，不播放。</source>
        <translation>The index frame of program %1 is damaged; it is not played.</translation>
    </message>
    <message>
        <source>节目%1的数据只有%2字节，%3帧需要%4字节；缺少的部分显示为暗。</source>
        <translation>Program %1 has only %2 bytes of data, but %3 frames need %4 bytes; the missing part is shown dark.</translation>
    </message>
</context>
<context>
    <name>PortAddressBox</name>
    <message>
        <source>“%1”不是串口设备或网络地址：请输入串口（如 /dev/ttyUSB0）、tcp://主机:端口 或选择“虚拟显示屏”。</source>
        <translation>“%1” is neither a serial device nor a network address: type a serial port (such as /dev/ttyUSB0) or tcp://host:port, or choose “Virtual sign”.</translation>
    </message>
</context>
<context>
    <name>Preflight</name>
    <message>
        <source>显示屏宽度 %1 不是 8 的倍数，最右边 %2 列不会发送到显示屏。</source>
        <translation>The sign width %1 is not a multiple of 8; the rightmost %2 columns are not sent to the sign.</translation>
    </message>
    <message>
        <source>项目文件夹中没有 ExtFile 文件夹，分区图片将在发送时创建。</source>
        <translation>The project folder has no ExtFile folder; the zone pictures will be created when sending.</translation>
    </message>
    <message>
        <source>%1的起播或停播日期“%2”/“%3”不是有效的日期，发送会失败。</source>
        <translation>The start or end date “%2”/“%3” of %1 is not a valid date; sending will fail.</translation>
    </message>
    <message>
        <source>%1的停播日期 %2 早于起播日期 %3，定时播放时该节目不会播放。</source>
        <translation>The end date %2 of %1 is before its start date %3; with scheduled play the program never plays.</translation>
    </message>
    <message>
        <source>%1的第 %2 个时段“%3-%4”不是有效的时间，发送会失败。</source>
        <translation>Time period %2 “%3-%4” of %1 is not a valid time; sending will fail.</translation>
    </message>
    <message>
        <source>%1的第 %2 个时段结束时间 %3 早于开始时间 %4。</source>
        <translation>Time period %2 of %1 ends at %3, before it starts at %4.</translation>
    </message>
    <message>
        <source>%1 分区%2</source>
        <translation>%1 zone %2</translation>
    </message>
    <message>
        <source>%1的宽度或高度为 0（%2×%3），无法发送。</source>
        <translation>The width or height of %1 is 0 (%2×%3); it cannot be sent.</translation>
    </message>
    <message>
        <source>%1（%2,%3 %4×%5）超出了显示屏范围 %6×%7。</source>
        <translation>%1 (%2,%3 %4×%5) lies outside the sign area %6×%7.</translation>
    </message>
    <message>
        <source>%1的内容文件“%2”不存在，发送后该分区不显示。</source>
        <translation>The content file “%2” of %1 does not exist; the zone shows nothing after sending.</translation>
    </message>
    <message>
        <source>%1的文件“%2”不是 .txt 文件，发送时该分区为空。</source>
        <translation>The file “%2” of %1 is not a .txt file; the zone is sent empty.</translation>
    </message>
    <message>
        <source>%1没有文字。</source>
        <translation>%1 has no text.</translation>
    </message>
    <message>
        <source>%1中的字符“%2”无法发送到控制卡，会显示为“?”。</source>
        <translation>The characters “%2” in %1 cannot be sent to the controller card and will show as “?”.</translation>
    </message>
    <message>
        <source>%1的分区%2与分区%3重叠，重叠部分显示分区%3的内容。</source>
        <translation>In %1, zone %2 overlaps zone %3; the overlap shows the content of zone %3.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>%1：%2 超出部分不会发送。</source>
        <translation>%1: %2 The part beyond is not sent.</translation>
    </message>
    <message>
        <source>%1的文字太长，超出 %2 行的部分不会发送。</source>
        <translation>The text of %1 is too long; the part beyond line %2 is not sent.</translation>
    </message>
    <message>
        <source>%1的字高 %2 点大于分区（%3×%4），文字显示不全。</source>
        <translation>The character height of %1, %2 dots, is larger than the zone (%3×%4); the text is not shown in full.</translation>
    </message>
    <message>
        <source>全部节目共 %1 字节，超过了控制卡的存储容量 %2 字节，后面的节目可能无法保存。</source>
        <translation>All programs together take %1 bytes, more than the controller card&apos;s storage of %2 bytes; the last programs may not be stored.</translation>
    </message>
    <message>
        <source>%1的分区类型 %2 无效，发送后该分区不显示。</source>
        <translation>The zone type %2 of %1 is not valid; the zone shows nothing after sending.</translation>
    </message>
    <message>
        <source>%1设为“固定不动”，但内容有 %2 页：显示屏只显示第 1 页，后面的页不会显示。</source>
        <translation>%1 is set to “stay fixed” but its content has %2 pages: the sign shows only page 1, the later pages never show.</translation>
    </message>
    <message>
        <source>%1的时钟文字需要 %2 行高，分区只有 %3 行：显示屏上%4只显示上面一部分或不显示。</source>
        <translation>The clock text of %1 needs %2 rows but the zone has only %3: on the sign %4 shows only its upper part or not at all.</translation>
    </message>
    <message>
        <source>%1的时钟文字需要 %2 点宽，分区只有 %3 点：显示屏上%4显示不全或不显示。</source>
        <translation>The clock text of %1 needs %2 dots but the zone is only %3 wide: on the sign %4 shows only in part or not at all.</translation>
    </message>
    <message>
        <source>%1高 %2 点，不是字高 %3 点的整数倍：翻页时有的文字行被上下切开，分在两页显示。</source>
        <translation>%1 is %2 dots high, not a whole number of %3-dot character lines: some text lines are cut in two and shown half on one page, half on the next.</translation>
    </message>
    <message>
        <source>%1发送会失败。</source>
        <translation>%1 Sending will fail.</translation>
    </message>
    <message>
        <source>固定文字</source>
        <translation>the fixed text</translation>
    </message>
    <message>
        <source>年</source>
        <translation>year</translation>
    </message>
    <message>
        <source>月</source>
        <translation>month</translation>
    </message>
    <message>
        <source>日</source>
        <translation>day</translation>
    </message>
    <message>
        <source>星期</source>
        <translation>weekday</translation>
    </message>
    <message>
        <source>时</source>
        <translation>hour</translation>
    </message>
    <message>
        <source>分</source>
        <translation>minute</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>second</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1：%2 发送时显示分区保存的文字。</source>
        <translation>%1: %2 When sent, the zone shows its own stored text.</translation>
    </message>
    <message>
        <source>节目%1</source>
        <translation>Program %1</translation>
    </message>
    <message>
        <source>%1的文字中有换行：显示屏不按换行分行，每个换行显示为两个空白字位，后面的文字接着显示。</source>
        <translation>The text of %1 has line breaks: the sign does not start a new line there; each line break shows as two blank cells and the text runs on after them.</translation>
    </message>
    <message>
        <source>第 %1 页</source>
        <translation>page %1</translation>
    </message>
    <message>
        <source>第 %1–%2 页</source>
        <translation>pages %1–%2</translation>
    </message>
    <message>
        <source>%1 有 %2 页，节目只播放 %3 页，%4不会显示</source>
        <translation>%1 has %2 pages, but the program plays only %3; %4 will not be shown</translation>
    </message>
</context>
<context>
    <name>ProgramRules</name>
    <message>
        <source>节目%1</source>
        <translation>Program %1</translation>
    </message>
    <message>
        <source>分区%1</source>
        <translation>Zone %1</translation>
    </message>
    <message>
        <source>显示屏-%1</source>
        <translation>Sign-%1</translation>
    </message>
    <message>
        <source>1(最快档)</source>
        <translation>1 (fastest)</translation>
    </message>
    <message>
        <source>40(最慢档)</source>
        <translation>40 (slowest)</translation>
    </message>
</context>
<context>
    <name>ProjectCommands</name>
    <message>
        <source>保存成功!</source>
        <translation>Saved.</translation>
    </message>
</context>
<context>
    <name>ProjectFile</name>
    <message>
        <source>项目文件 %1 已损坏：[%2] 中的“%3”的值“%4”不是有效的整数。项目没有完全打开。</source>
        <translation>The project file %1 is damaged: the value “%4” of “%3” in [%2] is not a valid integer. The project was not opened completely.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>项目文件中的节目数 %1 超过了最大节目数 %2，只打开前 %2 个节目。</source>
        <translation>The project file has %1 programs, more than the maximum of %2; only the first %2 programs are opened.</translation>
    </message>
    <message>
        <source>%1的文字中有文本文件存不下的字符“%2”，项目没有保存。请删去或换掉这些字符后再保存。</source>
        <translation>The text of %1 holds characters a text file cannot store: “%2”. The project was not saved. Delete or replace these characters, then save again.</translation>
    </message>
</context>
<context>
    <name>ScreenSettings</name>
    <message>
        <source>户内屏</source>
        <translation>Indoor</translation>
    </message>
    <message>
        <source>P16单元板</source>
        <translation>P16 unit board</translation>
    </message>
    <message>
        <source>P10单元板</source>
        <translation>P10 unit board</translation>
    </message>
    <message>
        <source>单色</source>
        <translation>Single colour</translation>
    </message>
    <message>
        <source>双色</source>
        <translation>Red/green</translation>
    </message>
    <message>
        <source>全彩</source>
        <translation>Full colour</translation>
    </message>
    <message>
        <source>本地串口通讯</source>
        <translation>Local serial port</translation>
    </message>
    <message>
        <source>TCP通讯</source>
        <translation>TCP link</translation>
    </message>
    <message>
        <source>显示屏大小:%1*%2</source>
        <translation>Sign size: %1*%2</translation>
    </message>
    <message>
        <source>注册用户:%1</source>
        <translation>Registered user: %1</translation>
    </message>
</context>
<context>
    <name>SendEstimate</name>
    <message>
        <source>%1秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1分%2秒</source>
        <translation>%1 min %2 s</translation>
    </message>
</context>
<context>
    <name>SendOutcome</name>
    <message>
        <source>控制卡没有应答：发出的%1帧都没有得到确认</source>
        <translation>The card did not answer: none of the %1 frames sent was acknowledged</translation>
    </message>
    <message>
        <source>%1帧控制卡没有应答（共%2帧），请查看显示屏是否已更新</source>
        <translation>The card did not answer %1 of %2 frames; check whether the sign shows the new content</translation>
    </message>
</context>
<context>
    <name>SignList</name>
    <message>
        <source>“%1”不在任何显示屏段（[名称]）之内</source>
        <translation>“%1” is not inside a sign section ([name])</translation>
    </message>
    <message>
        <source>“all”表示全部显示屏，不能用作名称</source>
        <translation>“all” stands for every sign and cannot be a name</translation>
    </message>
    <message>
        <source>地址 %1 应在 1 到 128 之间</source>
        <translation>Address %1 must be between 1 and 128</translation>
    </message>
    <message>
        <source>地址“%1”应为 1 到 128 的数</source>
        <translation>Address “%1” must be a number from 1 to 128</translation>
    </message>
    <message>
        <source>应为“键 = 值”：%1</source>
        <translation>Expected “key = value”: %1</translation>
    </message>
    <message>
        <source>控制卡类型“%1”应为 A、B 或 C</source>
        <translation>Card class “%1” must be A, B or C</translation>
    </message>
    <message>
        <source>控制卡类型应为 A、B 或 C</source>
        <translation>The card class must be A, B or C</translation>
    </message>
    <message>
        <source>文件不是 UTF-8 文本</source>
        <translation>The file is not UTF-8 text</translation>
    </message>
    <message>
        <source>无法读取显示屏列表 %1：%2</source>
        <translation>Cannot read the sign list %1: %2</translation>
    </message>
    <message>
        <source>显示屏“%1”没有连接地址（link）</source>
        <translation>Sign “%1” has no link</translation>
    </message>
    <message>
        <source>显示屏列表 %1 第 %2 行：%3</source>
        <translation>Sign list %1, line %2: %3</translation>
    </message>
    <message>
        <source>显示屏名称“%1”不能含有方括号或换行</source>
        <translation>Sign name “%1” cannot contain brackets or line breaks</translation>
    </message>
    <message>
        <source>显示屏名称“%1”重复</source>
        <translation>Sign name “%1” is used twice</translation>
    </message>
    <message>
        <source>显示屏名称不能为空</source>
        <translation>The sign name cannot be empty</translation>
    </message>
    <message>
        <source>显示屏名称不能为空，前后也不能有空格</source>
        <translation>The sign name cannot be empty or start or end with a space</translation>
    </message>
    <message>
        <source>段名“%1”缺少“]”</source>
        <translation>Section “%1” lacks its “]”</translation>
    </message>
    <message>
        <source>没有名为“%1”的显示屏</source>
        <translation>There is no sign named “%1”</translation>
    </message>
    <message>
        <source>波特率 %1 不可用，可用 4800、9600、19200、38400、57600、115200</source>
        <translation>Baud rate %1 cannot be used; use 4800, 9600, 19200, 38400, 57600 or 115200</translation>
    </message>
    <message>
        <source>波特率“%1”不可用，可用 4800、9600、19200、38400、57600、115200</source>
        <translation>Baud rate “%1” cannot be used; use 4800, 9600, 19200, 38400, 57600 or 115200</translation>
    </message>
    <message>
        <source>组名“%1”不能含有逗号或换行</source>
        <translation>Group name “%1” cannot contain commas or line breaks</translation>
    </message>
    <message>
        <source>连接地址“%1”无法识别</source>
        <translation>Link “%1” cannot be read</translation>
    </message>
    <message>
        <source>键“%1”在本段中重复</source>
        <translation>Key “%1” appears twice in this section</translation>
    </message>
</context>
<context>
    <name>SignService</name>
    <message>
        <source>节目%1分区%2</source>
        <translation>program %1 zone %2</translation>
    </message>
    <message>
        <source>没有%1这个文字分区</source>
        <translation>there is no text zone %1</translation>
    </message>
    <message>
        <source>%1的文字来自数据文件，不能在网页上修改</source>
        <translation>the text of %1 comes from a data file and cannot be changed on the page</translation>
    </message>
    <message>
        <source>%1不允许在网页上修改</source>
        <translation>%1 may not be changed on the page</translation>
    </message>
    <message>
        <source>%1的文字太长（最多%2个字符）</source>
        <translation>the text of %1 is too long (at most %2 characters)</translation>
    </message>
    <message>
        <source>%1的文字含有控制字符</source>
        <translation>the text of %1 contains control characters</translation>
    </message>
    <message>
        <source>%1: 显示屏不能显示这些字符: %2</source>
        <translation>%1: the sign cannot show these characters: %2</translation>
    </message>
</context>
<context>
    <name>TextCodec</name>
    <message>
        <source>系统缺少 %1 文字编码，无法读写项目文件和发送文字。请安装带 ICU 的 Qt 库后再启动。</source>
        <translation>The system lacks the %1 text encoding; project files cannot be read or written and texts cannot be sent. Install the Qt libraries with ICU and start again.</translation>
    </message>
</context>
<context>
    <name>TimerDialog</name>
    <message>
        <source>%1年%2月%3日%4点%5分%6秒%7</source>
        <translation>%1-%2-%3 %4 h %5 min %6 s %7</translation>
    </message>
</context>
<context>
    <name>UsbExport</name>
    <message>
        <source>数据没有导入成功。</source>
        <translation>The data was not saved to the USB disk.</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create the folder %1</translation>
    </message>
    <message>
        <source>文件夹 %1 是指向别处的链接。</source>
        <translation>The folder %1 is a link to somewhere else.</translation>
    </message>
    <message>
        <source>%1的最后一个分区高度为 0。</source>
        <translation>The last zone of %1 has height 0.</translation>
    </message>
</context>
<context>
    <name>VirtualCard</name>
    <message>
        <source>虚拟控制卡的存储文件已损坏（%1），已另存为%2，控制卡从空卡开始。</source>
        <translation>The virtual card&apos;s store was damaged (%1); it was kept as %2 and the card starts empty.</translation>
    </message>
    <message>
        <source>虚拟控制卡里还没有节目，请先发送。</source>
        <translation>The virtual card holds no programs yet: send first.</translation>
    </message>
    <message>
        <source>虚拟控制卡的存储文件写不进去：%1</source>
        <translation>The virtual card&apos;s store cannot be written: %1</translation>
    </message>
</context>
<context>
    <name>VirtualSign</name>
    <message>
        <source>虚拟显示屏</source>
        <translation>Virtual sign</translation>
    </message>
</context>
<context>
    <name>VirtualSignCommand</name>
    <message>
        <source>在屏幕上播放控制卡将要显示的内容</source>
        <translation>Play on screen what the controller card is going to show</translation>
    </message>
</context>
<context>
    <name>WebServer</name>
    <message>
        <source>请先登录</source>
        <translation>please log in</translation>
    </message>
    <message>
        <source>没有这个接口</source>
        <translation>no such request</translation>
    </message>
    <message>
        <source>请求的长度不明确</source>
        <translation>the request&apos;s length is ambiguous</translation>
    </message>
    <message>
        <source>不接受这个主机名</source>
        <translation>this host name is not accepted</translation>
    </message>
    <message>
        <source>请求太大</source>
        <translation>the request is too large</translation>
    </message>
    <message>
        <source>请求来自别的网站，已拒绝</source>
        <translation>request from another site refused</translation>
    </message>
    <message>
        <source>请求不是JSON对象</source>
        <translation>the request is not a JSON object</translation>
    </message>
    <message>
        <source>请求缺少有效的令牌，已拒绝</source>
        <translation>request without a valid token refused</translation>
    </message>
    <message>
        <source>修改太频繁，请稍后再试</source>
        <translation>too many changes; try again later</translation>
    </message>
    <message>
        <source>登录尝试太多，请一分钟后再试</source>
        <translation>too many attempts; try again in a minute</translation>
    </message>
    <message>
        <source>密码不对</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <source>密码已经设置过了</source>
        <translation>the password is already set</translation>
    </message>
    <message>
        <source>只能在本机或用启动时显示的令牌设置密码</source>
        <translation>the password can be set only on this computer or with the printed token</translation>
    </message>
    <message>
        <source>密码至少要有%1个字符</source>
        <translation>the password needs at least %1 characters</translation>
    </message>
    <message>
        <source>密码最多可以有%1个字符</source>
        <translation>the password may have at most %1 characters</translation>
    </message>
    <message>
        <source>登录的人太多，请稍后再试</source>
        <translation>too many people are logged in; try again later</translation>
    </message>
    <message>
        <source>没有这个显示屏</source>
        <translation>no such sign</translation>
    </message>
    <message>
        <source>服务没有这块显示屏现在内容的图</source>
        <translation>the service has no picture of what this sign holds now</translation>
    </message>
    <message>
        <source>没有这个分区</source>
        <translation>no such zone</translation>
    </message>
    <message>
        <source>缺少文字</source>
        <translation>the text is missing</translation>
    </message>
</context>
<context>
    <name>ZoneRender</name>
    <message>
        <source>节目 %1 没有分区 %2。</source>
        <translation>Program %1 has no zone %2.</translation>
    </message>
    <message>
        <source>文件大小超出了该节目的编辑区域。</source>
        <translation>The file size exceeds the editing area of this program.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>dotsign::AboutDialog</name>
    <message>
        <source>系统介绍</source>
        <translation>About</translation>
    </message>
    <message>
        <source>单色 / 双色 LED 显示屏节目编辑与下载</source>
        <translation>Program editing and loading for single colour / red-green LED signs</translation>
    </message>
    <message>
        <source>本软件按原样提供，不附带任何明示或暗示的担保。
使用本软件向显示屏发送的内容由使用者负责。</source>
        <translation>This software is provided as is, without any warranty, express or implied.
The user is responsible for the content sent to a sign with this software.</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>dotsign::AdminPasswordDialog</name>
    <message>
        <source>管理员使用的功能</source>
        <translation>Administrator functions</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请输入登录密码</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>密码错误,请重新录入。</source>
        <translation>Wrong password, please enter it again.</translation>
    </message>
</context>
<context>
    <name>dotsign::BorderDialog</name>
    <message>
        <source>流水边框功能</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>选择带流水边框</source>
        <translation>Show a running border</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>流水边框已打开</source>
        <translation>Flowing border on</translation>
    </message>
    <message>
        <source>流水边框已关闭</source>
        <translation>Flowing border off</translation>
    </message>
    <message>
        <source>流水边框没有发送成功</source>
        <translation>The flowing border was not sent</translation>
    </message>
</context>
<context>
    <name>dotsign::BrightnessDialog</name>
    <message>
        <source>(最暗)</source>
        <translation> (darkest)</translation>
    </message>
    <message>
        <source>(最亮)</source>
        <translation> (brightest)</translation>
    </message>
    <message>
        <source>亮度调节</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>白天亮度调节时间设定</source>
        <translation>Daytime brightness</translation>
    </message>
    <message>
        <source>白天亮度</source>
        <translation>Day brightness</translation>
    </message>
    <message>
        <source>白天亮度调节时间</source>
        <translation>Day starts at</translation>
    </message>
    <message>
        <source>晚上亮度调节时间设定</source>
        <translation>Night-time brightness</translation>
    </message>
    <message>
        <source>晚上亮度调节时间</source>
        <translation>Night starts at</translation>
    </message>
    <message>
        <source>晚上亮度</source>
        <translation>Night brightness</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>亮度已保存</source>
        <translation>Brightness saved</translation>
    </message>
    <message>
        <source>亮度已发送</source>
        <translation>Brightness sent</translation>
    </message>
    <message>
        <source>亮度没有发送成功</source>
        <translation>The brightness was not sent</translation>
    </message>
</context>
<context>
    <name>dotsign::ClockPanel</name>
    <message>
        <source>时钟信息的左起始坐标</source>
        <translation>Left start position of the clock</translation>
    </message>
    <message>
        <source>时钟信息的上起始坐标</source>
        <translation>Top start position of the clock</translation>
    </message>
    <message>
        <source>信息行的象数点</source>
        <translation>Pixels between the lines</translation>
    </message>
    <message>
        <source>左起点(X):</source>
        <translation>Left (X):</translation>
    </message>
    <message>
        <source>上起点(Y):</source>
        <translation>Top (Y):</translation>
    </message>
    <message>
        <source>行间距</source>
        <translation>Line spacing</translation>
    </message>
    <message>
        <source>日期格式</source>
        <translation>Date format</translation>
    </message>
    <message>
        <source>年份风格</source>
        <translation>Year style</translation>
    </message>
    <message>
        <source>4位年</source>
        <translation>4-digit year</translation>
    </message>
    <message>
        <source>2位年</source>
        <translation>2-digit year</translation>
    </message>
    <message>
        <source>分行</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>单行</source>
        <translation>Single line</translation>
    </message>
    <message>
        <source>多行</source>
        <translation>Multi-line</translation>
    </message>
    <message>
        <source>显示风格</source>
        <translation>Display style</translation>
    </message>
    <message>
        <source>时间风格</source>
        <translation>Time style</translation>
    </message>
    <message>
        <source>固定文字</source>
        <translation>Fixed text</translation>
    </message>
    <message>
        <source>细字体</source>
        <translation>Thin font</translation>
    </message>
    <message>
        <source>粗字体</source>
        <translation>Bold font</translation>
    </message>
    <message>
        <source>单字12个LED灯大小</source>
        <translation>12 LEDs a character</translation>
    </message>
    <message>
        <source>单字16个LED灯大小</source>
        <translation>16 LEDs a character</translation>
    </message>
    <message>
        <source>单字32个LED灯大小</source>
        <translation>32 LEDs a character</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>背景颜色</source>
        <translation>Background colour</translation>
    </message>
</context>
<context>
    <name>dotsign::CoordinateGroup</name>
    <message>
        <source>分区坐标</source>
        <translation>Zone position</translation>
    </message>
    <message>
        <source>起点X</source>
        <translation>Start X</translation>
    </message>
    <message>
        <source>起点Y</source>
        <translation>Start Y</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>选择LED信息分辨率点阵行数</source>
        <translation>Number of LED rows of the zone</translation>
    </message>
</context>
<context>
    <name>dotsign::DataBindingDialog</name>
    <message>
        <source>数据绑定</source>
        <translation>Data binding</translation>
    </message>
    <message>
        <source>不绑定：显示分区自己的文字</source>
        <translation>Not bound: the zone shows its own text</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>JSON 的键或 CSV 的列名；不填显示整个文件</source>
        <translation>A JSON key or CSV column name; empty shows the whole file</translation>
    </message>
    <message>
        <source>例如：今日金价 {gold} 元/克</source>
        <translation>For example: Gold today {gold} yuan/g</translation>
    </message>
    <message>
        <source>可在网页上修改此分区的文字</source>
        <translation>The service page may change this zone&apos;s text</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Data file</translation>
    </message>
    <message>
        <source>字段</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>现在显示</source>
        <translation>Shows now</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Unbind</translation>
    </message>
    <message>
        <source>分区显示数据文件现在的内容；文件改变后，重新发送或由显示屏服务自动发送。</source>
        <translation>The zone shows what the data file holds now; when the file changes, send again or let the sign service send it.</translation>
    </message>
    <message>
        <source>分区自己的文字</source>
        <translation>The zone&apos;s own text</translation>
    </message>
    <message>
        <source>选择数据文件</source>
        <translation>Choose a data file</translation>
    </message>
    <message>
        <source>数据文件 (*.txt *.json *.csv);;所有文件 (*)</source>
        <translation>Data files (*.txt *.json *.csv);;All files (*)</translation>
    </message>
</context>
<context>
    <name>dotsign::DiscoveryDialog</name>
    <message>
        <source>查找显示屏</source>
        <translation>Find sign</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>手动配置</source>
        <translation>Manual setup</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>电脑可能没有串口请检查后再操作。</source>
        <translation>This computer may have no serial port. Please check it and try again.</translation>
    </message>
    <message>
        <source>没有找到显示屏,请检查硬件和通讯线。</source>
        <translation>No sign found. Please check the hardware and the cable.</translation>
    </message>
    <message>
        <source>探测%1......</source>
        <translation>Probing %1…</translation>
    </message>
    <message>
        <source>已经找到显示屏在%1</source>
        <translation>Sign found on %1</translation>
    </message>
    <message>
        <source>网络地址</source>
        <translation>Network addresses</translation>
    </message>
    <message>
        <source>串口之后再探测的网络地址，用空格分开</source>
        <translation>Network addresses to probe after the serial ports, separated by spaces</translation>
    </message>
</context>
<context>
    <name>dotsign::DocumentEditor</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>图形-文字-表格混合编辑</source>
        <translation>Graphic Text Editor</translation>
    </message>
    <message>
        <source>无法识别的文档类型，保存时请另取文件名</source>
        <translation>Unknown document type: save it under another name</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>文件读错误。</source>
        <translation>File read error.</translation>
    </message>
    <message>
        <source>现在保存图文分区修改吗?</source>
        <translation>Save the changes to the graphic text zone now?</translation>
    </message>
    <message>
        <source>请注意:分区已经修改</source>
        <translation>Note: the zone has been changed</translation>
    </message>
    <message>
        <source>无法读取文件 %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
    <message>
        <source>文字颜色</source>
        <translation>Text Colour</translation>
    </message>
    <message>
        <source>文字背景颜色</source>
        <translation>Text Background Colour</translation>
    </message>
    <message>
        <source>段落背景颜色</source>
        <translation>Paragraph Background Colour</translation>
    </message>
    <message>
        <source>文档背景颜色</source>
        <translation>Document Background Colour</translation>
    </message>
    <message>
        <source>单元格颜色</source>
        <translation>Cell Colour</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.gif *.bmp)</source>
        <translation>Picture files (*.png *.jpg *.jpeg *.gif *.bmp)</translation>
    </message>
    <message>
        <source>分区大小:%1*%2</source>
        <translation>Zone size: %1*%2</translation>
    </message>
    <message>
        <source>分区放大阅览</source>
        <translation>Zone Preview (Enlarged)</translation>
    </message>
    <message>
        <source>编辑区</source>
        <translation>Editing Area</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>行距（百分比）</source>
        <translation>Line spacing (percent)</translation>
    </message>
    <message>
        <source>下移：内容在每页中向下移动的点数</source>
        <translation>Shift down: the number of points the content moves down on every page</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>New</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另保存文件</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>查找和替换</source>
        <translation>Find and Replace</translation>
    </message>
    <message>
        <source>粗体</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>斜体</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>下划线</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>删除线</source>
        <translation>Strikethrough</translation>
    </message>
    <message>
        <source>文字背景色</source>
        <translation>Text Background</translation>
    </message>
    <message>
        <source>段落背景色</source>
        <translation>Paragraph Background</translation>
    </message>
    <message>
        <source>文档背景色</source>
        <translation>Document Background</translation>
    </message>
    <message>
        <source>左对齐</source>
        <translation>Align Left</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右对齐</source>
        <translation>Align Right</translation>
    </message>
    <message>
        <source>两端对齐</source>
        <translation>Justify</translation>
    </message>
    <message>
        <source>增加缩进</source>
        <translation>Increase Indent</translation>
    </message>
    <message>
        <source>减少缩进</source>
        <translation>Decrease Indent</translation>
    </message>
    <message>
        <source>项目符号</source>
        <translation>Bullets</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Numbering</translation>
    </message>
    <message>
        <source>插入图片</source>
        <translation>Insert Picture</translation>
    </message>
    <message>
        <source>插入表格</source>
        <translation>Insert Table</translation>
    </message>
    <message>
        <source>在上方插入行</source>
        <translation>Insert Row Above</translation>
    </message>
    <message>
        <source>在下方插入行</source>
        <translation>Insert Row Below</translation>
    </message>
    <message>
        <source>在左侧插入列</source>
        <translation>Insert Column Left</translation>
    </message>
    <message>
        <source>在右侧插入列</source>
        <translation>Insert Column Right</translation>
    </message>
    <message>
        <source>删除行</source>
        <translation>Delete Row</translation>
    </message>
    <message>
        <source>删除列</source>
        <translation>Delete Column</translation>
    </message>
    <message>
        <source>合并单元格</source>
        <translation>Merge Cells</translation>
    </message>
    <message>
        <source>拆分单元格</source>
        <translation>Split Cell</translation>
    </message>
    <message>
        <source>表格边框颜色</source>
        <translation>Table Border Colour</translation>
    </message>
    <message>
        <source>阅览编辑</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>关闭编辑</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>插入</source>
        <translation>&amp;Insert</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>F&amp;ormat</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>&amp;Table</translation>
    </message>
    <message>
        <source>阅览</source>
        <translation>&amp;Preview</translation>
    </message>
    <message>
        <source>放大阅览</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>常用</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source> 行距 </source>
        <translation> Line spacing </translation>
    </message>
    <message>
        <source> 下移 </source>
        <translation> Shift down </translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>dotsign::DownloadProgress</name>
    <message>
        <source>节目信息下载进度</source>
        <translation>Sending programs</translation>
    </message>
    <message>
        <source>正在下载节目%1</source>
        <translation>Sending program %1</translation>
    </message>
    <message>
        <source>完成进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>预计总时间：%1    剩余时间：%2</source>
        <translation>Estimated total: %1    Remaining: %2</translation>
    </message>
    <message>
        <source>电脑可能没有串口请检查后再操作。</source>
        <translation>This computer may have no serial port. Please check it and try again.</translation>
    </message>
    <message>
        <source>节目 %1/%2</source>
        <translation>Program %1/%2</translation>
    </message>
    <message>
        <source>已发送%1个节目到显示屏，用时%2</source>
        <translation>Sent %1 programs to the sign in %2</translation>
    </message>
    <message>
        <source>节目没有发送完：%1（用时%2）</source>
        <translation>The programs were not all sent: %1 (after %2)</translation>
    </message>
    <message>
        <source>控制卡没有应答：%1个节目都没有得到确认，用时%2</source>
        <translation>The card did not answer: none of the %1 programs was acknowledged, took %2</translation>
    </message>
    <message>
        <source>%1个节目控制卡没有应答</source>
        <translation>The card did not answer for %1 programs</translation>
    </message>
    <message>
        <source>%1帧控制卡没有应答</source>
        <translation>The card did not answer %1 frames</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>dotsign::FindReplaceDialog</name>
    <message>
        <source>查找和替换</source>
        <translation>Find and Replace</translation>
    </message>
    <message>
        <source>查找内容(&amp;N):</source>
        <translation>Fi&amp;nd what:</translation>
    </message>
    <message>
        <source>替换为(&amp;P):</source>
        <translation>Re&amp;place with:</translation>
    </message>
    <message>
        <source>区分大小写(&amp;C)</source>
        <translation>Match &amp;case</translation>
    </message>
    <message>
        <source>全字匹配(&amp;W)</source>
        <translation>&amp;Whole words only</translation>
    </message>
    <message>
        <source>查找下一个(&amp;F)</source>
        <translation>&amp;Find Next</translation>
    </message>
    <message>
        <source>替换(&amp;R)</source>
        <translation>&amp;Replace</translation>
    </message>
    <message>
        <source>全部替换(&amp;A)</source>
        <translation>Replace &amp;All</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>找不到“%1”。</source>
        <translation>Cannot find “%1”.</translation>
    </message>
    <message>
        <source>已替换 %1 处。</source>
        <translation>%1 occurrence(s) replaced.</translation>
    </message>
</context>
<context>
    <name>dotsign::FindingsDialog</name>
    <message>
        <source>发送前检查</source>
        <translation>Check before sending</translation>
    </message>
    <message>
        <source>检查节目时发现以下问题（双击一行可转到该分区修改）：</source>
        <translation>Checking the programs found these problems (double-click a row to go to its zone):</translation>
    </message>
    <message>
        <source>严重程度</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>节目</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>分区</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>节目中有错误，显示屏可能无法正确显示。<byte value="xd"/>
仍然继续按&apos;Yes&apos;,不继续按&apos;NO&apos;.</source>
        <translation>The programs contain errors; the sign may not show them correctly.
Press &apos;Yes&apos; to continue anyway, &apos;No&apos; to stop.</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>dotsign::FleetBrightnessDialog</name>
    <message>
        <source>调亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>亮度</source>
        <translation>Level</translation>
    </message>
</context>
<context>
    <name>dotsign::FleetSendWindow</name>
    <message>
        <source>发送到多块显示屏</source>
        <translation>Send to many signs</translation>
    </message>
    <message>
        <source>显示屏</source>
        <translation>Sign</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>预计</source>
        <translation>Estimated</translation>
    </message>
    <message>
        <source>剩余</source>
        <translation>Remaining</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在发送到 %1 块显示屏…</source>
        <translation>Sending to %1 signs…</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>每块显示屏发送结束后，这里显示它的完整结果，可以选中复制。</source>
        <translation>When a sign has finished, its whole result shows here, to read and to copy.</translation>
    </message>
    <message>
        <source>%1 块显示屏全部完成。</source>
        <translation>All %1 signs done.</translation>
    </message>
    <message>
        <source>失败或取消 %1 块</source>
        <translation>%1 failed or cancelled</translation>
    </message>
    <message>
        <source>未确认 %1 块（请查看显示屏）</source>
        <translation>%1 unconfirmed (look at the sign)</translation>
    </message>
    <message>
        <source>完成 %1 块</source>
        <translation>%1 done</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>dotsign::HardwareDialog</name>
    <message>
        <source>硬件配置</source>
        <translation>Hardware settings</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>用户密码修改</source>
        <translation>User and password</translation>
    </message>
    <message>
        <source>通讯设置</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>单元板类型</source>
        <translation>Unit board type</translation>
    </message>
    <message>
        <source>08接口1/16扫F5,F3.75</source>
        <translation>08 interface, 1/16 scan, F5, F3.75</translation>
    </message>
    <message>
        <source>12接口P16,08接口背驱P10</source>
        <translation>12 interface P16, 08 interface back-driven P10</translation>
    </message>
    <message>
        <source>08接口(P10)</source>
        <translation>08 interface (P10)</translation>
    </message>
    <message>
        <source>12接口（P10）</source>
        <translation>12 interface (P10)</translation>
    </message>
    <message>
        <source>屏刷新频率</source>
        <translation>Refresh rate</translation>
    </message>
    <message>
        <source>数据逻辑电平</source>
        <translation>Data logic level</translation>
    </message>
    <message>
        <source>OE逻辑电平</source>
        <translation>OE logic level</translation>
    </message>
    <message>
        <source>LED显示屏大小尺寸设置</source>
        <translation>LED sign size</translation>
    </message>
    <message>
        <source>显示屏高度</source>
        <translation>Sign height</translation>
    </message>
    <message>
        <source>显示屏宽度</source>
        <translation>Sign width</translation>
    </message>
    <message>
        <source>显示屏色彩设置</source>
        <translation>Sign colours</translation>
    </message>
    <message>
        <source>单色</source>
        <translation>Single colour</translation>
    </message>
    <message>
        <source>双色</source>
        <translation>Red/green</translation>
    </message>
    <message>
        <source>全彩</source>
        <translation>Full colour</translation>
    </message>
    <message>
        <source>无灰度</source>
        <translation>No greyscale</translation>
    </message>
    <message>
        <source>16等级灰度</source>
        <translation>16 grey levels</translation>
    </message>
    <message>
        <source>256等级灰度</source>
        <translation>256 grey levels</translation>
    </message>
    <message>
        <source>4096等级灰度</source>
        <translation>4096 grey levels</translation>
    </message>
    <message>
        <source>65536等级灰度</source>
        <translation>65536 grey levels</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>卡的类型</source>
        <translation>Card class</translation>
    </message>
    <message>
        <source>A类卡</source>
        <translation>Class A card</translation>
    </message>
    <message>
        <source>B类卡</source>
        <translation>Class B card</translation>
    </message>
    <message>
        <source>C类卡</source>
        <translation>Class C card</translation>
    </message>
    <message>
        <source>卡地址</source>
        <translation>Card address</translation>
    </message>
    <message>
        <source>所有卡</source>
        <translation>All cards</translation>
    </message>
    <message>
        <source>选择U盘传输带亮度调节，定时开关机及高级设置功能</source>
        <translation>USB disk transfer with brightness, scheduled on/off and advanced settings</translation>
    </message>
    <message>
        <source>读控制卡内设置</source>
        <translation>Read from card</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>发送到控制卡</source>
        <translation>Send to card</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>颜色阀值</source>
        <translation>Colour threshold</translation>
    </message>
    <message>
        <source>原用户名</source>
        <translation>Old user name</translation>
    </message>
    <message>
        <source>原密码</source>
        <translation>Old password</translation>
    </message>
    <message>
        <source>新用户名</source>
        <translation>New user name</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>恢复出厂密码</source>
        <translation>Factory password</translation>
    </message>
    <message>
        <source>取消密码</source>
        <translation>Clear password</translation>
    </message>
    <message>
        <source>通讯方式</source>
        <translation>Link type</translation>
    </message>
    <message>
        <source>本地串口</source>
        <translation>Local serial port</translation>
    </message>
    <message>
        <source>本地串口参数设置</source>
        <translation>Serial port settings…</translation>
    </message>
    <message>
        <source>检测屏地址</source>
        <translation>Test address</translation>
    </message>
    <message>
        <source>通讯测试</source>
        <translation>Link test</translation>
    </message>
    <message>
        <source>单元板检测</source>
        <translation>Unit board test</translation>
    </message>
    <message>
        <source>该注意显示屏的大小改变,系统对各节目做自适应调整,请<byte value="xd"/>
查看一下当前节目表中的所有节目的分区大小和信息是否还符合你的要求。</source>
        <translation>The sign&apos;s size has changed, and every program has been adjusted to fit it.
Please check that the zone sizes and contents of all programs in the list still suit you.</translation>
    </message>
    <message>
        <source>用户信息录入不正确.</source>
        <translation>The user name or password is not correct.</translation>
    </message>
    <message>
        <source>网络串口服务器</source>
        <translation>Serial device server</translation>
    </message>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>RFC 2217（由本软件设置服务器串口的波特率）</source>
        <translation>RFC 2217 (DotSign sets the server’s serial speed)</translation>
    </message>
</context>
<context>
    <name>dotsign::MainWindow</name>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>节目管理</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>单击选择对应项目</source>
        <translation>Click an item to select it</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>时钟</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>图文</source>
        <translation>Graphic text</translation>
    </message>
    <message>
        <source>显示屏整体阅览</source>
        <translation>Whole sign preview</translation>
    </message>
    <message>
        <source>分区放大阅览（右键可放大）</source>
        <translation>Zone preview (right-click to zoom)</translation>
    </message>
    <message>
        <source>属性编辑窗体</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>进入编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>打开图文编辑器编辑本分区</source>
        <translation>Edit this zone in the graphic text editor</translation>
    </message>
    <message>
        <source>图文分区的内容在图文编辑器中编辑。</source>
        <translation>The content of a graphic text zone is edited in the graphic text editor.</translation>
    </message>
    <message>
        <source>显示屏大小:</source>
        <translation>Sign size:</translation>
    </message>
    <message>
        <source>请确定是否退出该系统?<byte value="xd"/>
退出按&apos;Yes&apos;,不退出按&apos;NO&apos;.</source>
        <translation>Do you want to exit?<byte value="xd"/>
Press &apos;Yes&apos; to exit, &apos;No&apos; to stay.</translation>
    </message>
    <message>
        <source>请确定是否保存信息?<byte value="xd"/>
保存按&apos;Yes&apos;,不保存按&apos;NO&apos;.</source>
        <translation>Do you want to save your changes?<byte value="xd"/>
Press &apos;Yes&apos; to save, &apos;No&apos; to discard them.</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>节目</source>
        <translation>&amp;Program</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Se&amp;nd</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>设置文本分区</source>
        <translation>Make a text zone</translation>
    </message>
    <message>
        <source>设置成时钟分区</source>
        <translation>Make a clock zone</translation>
    </message>
    <message>
        <source>设置成图文分区</source>
        <translation>Make a graphic text zone</translation>
    </message>
    <message>
        <source>放大%1倍</source>
        <translation>Zoom %1</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>文件读错误。</source>
        <translation>The file could not be read.</translation>
    </message>
    <message>
        <source>对不起%1最多只能%2节目。</source>
        <translation>Sorry, %1 can hold at most %2 programs.</translation>
    </message>
    <message>
        <source>请确定是否删除%1?<byte value="xd"/>
删除则按&apos;Yes&apos;,不则按&apos;NO&apos;.</source>
        <translation>Do you want to delete %1?<byte value="xd"/>
Press &apos;Yes&apos; to delete, &apos;No&apos; to keep it.</translation>
    </message>
    <message>
        <source>%1属性信息</source>
        <translation>%1 properties</translation>
    </message>
    <message>
        <source>%1%2</source>
        <extracomment>The playback group&apos;s title: a program&apos;s tree label, then its zone&apos;s, e.g. &quot;节目1分区2*&quot;.</extracomment>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>A类卡不支持这个功能，只有B类卡和C类卡支持。</source>
        <translation>Class A cards do not support this function; only class B and C cards do.</translation>
    </message>
    <message>
        <source>“*”表示节目的最后一个分区：节目发送的帧数由它的页数决定。</source>
        <translation>&quot;*&quot; marks the program&apos;s last zone: its pages set how many frames the program sends.</translation>
    </message>
</context>
<context>
    <name>dotsign::NetworkTransport</name>
    <message>
        <source>连接 %1 超时：%2 秒内没有回应。</source>
        <translation>Connecting to %1 timed out: no answer within %2 seconds.</translation>
    </message>
    <message>
        <source>%1 不支持 RFC 2217 串口控制，请改用 tcp:// 地址。</source>
        <translation>%1 does not support RFC 2217 serial port control. Use a tcp:// address instead.</translation>
    </message>
    <message>
        <source>%1 没有确认串口参数的设置。</source>
        <translation>%1 did not confirm the serial port settings.</translation>
    </message>
    <message>
        <source>%1 把串口设成了 %2 bit/s，而不是所要的 %3 bit/s。</source>
        <translation>%1 set its serial port to %2 bit/s instead of the %3 bit/s asked for.</translation>
    </message>
    <message>
        <source>与 %1 的连接没有打开。</source>
        <translation>The connection to %1 is not open.</translation>
    </message>
    <message>
        <source>向 %1 发送数据失败。</source>
        <translation>Sending data to %1 failed.</translation>
    </message>
    <message>
        <source>%1 在 %2 秒内没有收下发给它的数据。</source>
        <translation>%1 did not take the data sent to it within %2 seconds.</translation>
    </message>
    <message>
        <source>%1 拒绝了连接：那里没有等待连接的串口服务器，请检查地址和端口。</source>
        <translation>%1 refused the connection: no serial device server is listening there. Please check the address and the port.</translation>
    </message>
    <message>
        <source>找不到主机 %1，请检查地址。</source>
        <translation>Host %1 was not found. Please check the address.</translation>
    </message>
    <message>
        <source>%1 断开了连接。</source>
        <translation>%1 closed the connection.</translation>
    </message>
    <message>
        <source>与 %1 的连接中断了。</source>
        <translation>The connection to %1 was broken.</translation>
    </message>
    <message>
        <source>无法连接 %1。</source>
        <translation>Cannot connect to %1.</translation>
    </message>
</context>
<context>
    <name>dotsign::PlaybackGroup</name>
    <message>
        <source>节目属性</source>
        <translation>Program properties</translation>
    </message>
    <message>
        <source>显示屏进入显示方式</source>
        <translation>How the text enters the sign</translation>
    </message>
    <message>
        <source>显示屏移动的速度</source>
        <translation>Speed of the movement on the sign</translation>
    </message>
    <message>
        <source>固定不动</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>播放前清场</source>
        <translation>Clear first</translation>
    </message>
    <message>
        <source>注意：当左右移动时，页间停留为0和选择单行处理，文本之间不会出现空格。</source>
        <translation>Note: when moving left or right with a dwell time of 0 and single line ticked, no spaces appear between the texts.</translation>
    </message>
    <message>
        <source>播放方式</source>
        <translation>Effect</translation>
    </message>
    <message>
        <source>动画速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>页间停留</source>
        <translation>Dwell time</translation>
    </message>
</context>
<context>
    <name>dotsign::PortAddressBox</name>
    <message>
        <source>串口，或网络地址 tcp://主机:端口、rfc2217://主机:端口</source>
        <translation>A serial port, or a network address tcp://HOST:PORT or rfc2217://HOST:PORT</translation>
    </message>
</context>
<context>
    <name>dotsign::PortSettingsDialog</name>
    <message>
        <source>串口参数设置</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>串口，或网络地址 tcp://主机:端口、rfc2217://主机:端口</source>
        <translation>A serial port, or a network address tcp://HOST:PORT or rfc2217://HOST:PORT</translation>
    </message>
</context>
<context>
    <name>dotsign::PreviewPicture</name>
    <message>
        <source>如果分区放大阅览的蓝线压着字，请调节行距，字体大小，或分区大小</source>
        <translation>If a blue line in the zone preview crosses the text, adjust the line spacing, the font size or the zone size</translation>
    </message>
    <message>
        <source>放大%1倍</source>
        <translation>Zoom %1</translation>
    </message>
</context>
<context>
    <name>dotsign::ProgramPage</name>
    <message>
        <source>星期一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>播放模式</source>
        <translation>Play mode</translation>
    </message>
    <message>
        <source>顺序播放</source>
        <translation>In sequence</translation>
    </message>
    <message>
        <source>定长播放                      秒</source>
        <translation>Fixed length                      s</translation>
    </message>
    <message>
        <source>显示屏整屏刷新频率</source>
        <translation>Seconds the program plays</translation>
    </message>
    <message>
        <source>定长播放 </source>
        <translation>Fixed length </translation>
    </message>
    <message>
        <source>定时播放</source>
        <translation>Scheduled play</translation>
    </message>
    <message>
        <source>表示该信息不限制日期</source>
        <translation>Play the program only on the dates, weekdays and times below</translation>
    </message>
    <message>
        <source>选择该信息显示和播放的开始日期</source>
        <translation>The first date the program plays</translation>
    </message>
    <message>
        <source>选择该信息显示和播放的停止日期</source>
        <translation>The last date the program plays</translation>
    </message>
    <message>
        <source>起播日期</source>
        <translation>Start date</translation>
    </message>
    <message>
        <source>停播日期</source>
        <translation>End date</translation>
    </message>
    <message>
        <source>起播时间%1</source>
        <translation>Start time %1</translation>
    </message>
    <message>
        <source>停播时间</source>
        <translation>Stop time</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>dotsign::SaveProgress</name>
    <message>
        <source>正在保存节目信息中</source>
        <translation>Saving the programs…</translation>
    </message>
</context>
<context>
    <name>dotsign::SignEditDialog</name>
    <message>
        <source>显示屏</source>
        <translation>Sign</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>控制卡类型</source>
        <translation>Card class</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>组（用逗号分开）</source>
        <translation>Groups (comma-separated)</translation>
    </message>
</context>
<context>
    <name>dotsign::SignListWindow</name>
    <message>
        <source>显示屏列表</source>
        <translation>Sign list</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>控制卡类型</source>
        <translation>Card class</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>通讯测试</source>
        <translation>Communication test</translation>
    </message>
    <message>
        <source>发送到所选</source>
        <translation>Send to selected</translation>
    </message>
    <message>
        <source>选择一组</source>
        <translation>Choose a group</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>Power on</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Power off</translation>
    </message>
    <message>
        <source>调亮度...</source>
        <translation>Brightness...</translation>
    </message>
    <message>
        <source>校时</source>
        <translation>Set clock</translation>
    </message>
    <message>
        <source>发送到显示屏列表：%1</source>
        <translation>Send to the sign list: %1</translation>
    </message>
</context>
<context>
    <name>dotsign::TableSizeDialog</name>
    <message>
        <source>插入表格</source>
        <translation>Insert Table</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>表格大小</source>
        <translation>Table Size</translation>
    </message>
    <message>
        <source>表格的行数</source>
        <translation>Number of rows in the table</translation>
    </message>
    <message>
        <source>表格的列数</source>
        <translation>Number of columns in the table</translation>
    </message>
    <message>
        <source>行数(&amp;R):</source>
        <translation>&amp;Rows:</translation>
    </message>
    <message>
        <source>列数(&amp;C):</source>
        <translation>Co&amp;lumns:</translation>
    </message>
    <message>
        <source>表格边框宽度</source>
        <translation>Border Width</translation>
    </message>
    <message>
        <source>表格外框线的宽度（点）</source>
        <translation>Width of the table’s outer border (points)</translation>
    </message>
    <message>
        <source>单元格框线的宽度（点）</source>
        <translation>Width of the cell borders (points)</translation>
    </message>
    <message>
        <source>外边框</source>
        <translation>Outer border</translation>
    </message>
    <message>
        <source>内边框</source>
        <translation>Inner border</translation>
    </message>
    <message>
        <source>表格边框颜色</source>
        <translation>Border Colour</translation>
    </message>
    <message>
        <source>单击选择颜色</source>
        <translation>Click to choose a colour</translation>
    </message>
    <message>
        <source>边框颜色</source>
        <translation>Border Colour</translation>
    </message>
</context>
<context>
    <name>dotsign::TemplateDialog</name>
    <message>
        <source>选择模板</source>
        <translation>Choose template</translation>
    </message>
    <message>
        <source>分区模板</source>
        <translation>Zone templates</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>dotsign::TemplateTile</name>
    <message>
        <source>模板%1</source>
        <translation>Template %1</translation>
    </message>
    <message>
        <source>主分区</source>
        <translation>Main zone</translation>
    </message>
</context>
<context>
    <name>dotsign::TextPanel</name>
    <message>
        <source>在此输入要显示的文字</source>
        <translation>Type the text to show here</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开一个文本文件</source>
        <translation>Open a text file</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>单行处理</source>
        <translation>Single line</translation>
    </message>
    <message>
        <source>对联效果</source>
        <translation>Couplet</translation>
    </message>
    <message>
        <source>显示屏不能显示以下字符，它们将显示为“?”：%1</source>
        <translation>The sign cannot show these characters; they will appear as “?”: %1</translation>
    </message>
    <message>
        <source>数据...</source>
        <translation>Data...</translation>
    </message>
    <message>
        <source>让分区显示一个数据文件的内容</source>
        <translation>Let the zone show what a data file holds</translation>
    </message>
    <message>
        <source>文字太长：显示屏只能显示前面的部分，后面的文字不会显示（文字仍保存在分区中）。</source>
        <translation>The text is too long: the sign shows only its beginning and the rest is not shown (the whole text stays in the zone).</translation>
    </message>
    <message>
        <source>分区显示数据文件 %1 的内容：%2</source>
        <translation>The zone shows the data file %1: %2</translation>
    </message>
    <message>
        <source>数据文件读不出，分区显示下面自己的文字：%1</source>
        <translation>The data file cannot be read, the zone shows its own text below: %1</translation>
    </message>
    <message>
        <source>显示屏不按回车换行：每个换行在显示屏上显示为两个空白字位，文字按分区宽度自动换行。</source>
        <translation>The sign does not start a new line at Enter: each line break shows on the sign as two blank cells; lines break at the width of the zone.</translation>
    </message>
</context>
<context>
    <name>dotsign::TimerDialog</name>
    <message>
        <source>开关机及校准 时间</source>
        <translation>On/off times and clock</translation>
    </message>
    <message>
        <source>注意：当按发送时对显示屏进行时间校准和定时开关机设置</source>
        <translation>Note: Send sets the clock of the sign and its scheduled on/off times.</translation>
    </message>
    <message>
        <source>定时开机时间</source>
        <translation>Power on at</translation>
    </message>
    <message>
        <source>定时关机时间</source>
        <translation>Power off at</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开关机时间已保存</source>
        <translation>Power times saved</translation>
    </message>
    <message>
        <source>开关机时间已发送，显示屏时间已校准</source>
        <translation>Power times sent, the sign&apos;s clock set</translation>
    </message>
    <message>
        <source>开关机时间和校时没有发送成功</source>
        <translation>The power times and the clock were not sent</translation>
    </message>
</context>
<context>
    <name>dotsign::UsbExportDialog</name>
    <message>
        <source>U盘数据保存</source>
        <translation>Save to USB disk</translation>
    </message>
    <message>
        <source>请选择U盘所在的设备</source>
        <translation>Choose the USB disk</translation>
    </message>
    <message>
        <source>选择流水边框效果</source>
        <translation>Flowing border effect</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>数据没有导入成功。
%1 已不在电脑上，请插好U盘后重新选择。</source>
        <translation>The data was not exported.
%1 is no longer connected. Plug the USB disk in and choose it again.</translation>
    </message>
    <message>
        <source>数据导入到%1盘。</source>
        <translation>Data exported to disk %1.</translation>
    </message>
    <message>
        <source>没有找到U盘。请插好U盘，再重新打开“保存到U盘”。</source>
        <translation>No USB disk was found. Plug one in and open &quot;USB disk&quot; again.</translation>
    </message>
    <message>
        <source>已保存%1个节目到U盘%2，用时%3</source>
        <translation>Saved %1 programs to USB disk %2 in %3</translation>
    </message>
    <message>
        <source>U盘数据没有导入成功（用时%1）</source>
        <translation>The data was not written to the USB disk (after %1)</translation>
    </message>
    <message>
        <source>正在写入节目%1到U盘</source>
        <translation>Writing program %1 to the USB disk</translation>
    </message>
    <message>
        <source>U盘数据没有导入成功：%1 已不在电脑上</source>
        <translation>The USB disk export failed: %1 is no longer connected</translation>
    </message>
</context>
<context>
    <name>dotsign::VirtualSignWindow</name>
    <message>
        <source>虚拟显示屏</source>
        <translation>Virtual sign</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>单步</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>重新开始</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>打开U盘文件…</source>
        <translation>Open USB file…</translation>
    </message>
    <message>
        <source>指定时钟</source>
        <translation>Fixed clock</translation>
    </message>
    <message>
        <source>播放到下一页开始或停稳</source>
        <translation>Play until the next page starts or comes to rest</translation>
    </message>
    <message>
        <source>以指定的日期和时间代替电脑时间，预览定时播放</source>
        <translation>Use this date and time instead of the computer&apos;s clock, to preview scheduled playback</translation>
    </message>
    <message>
        <source>打开U盘文件</source>
        <translation>Open USB disk file</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
</context>
</TS>
