<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>ConvertWndCtl</name>
    <message numerus="yes">
        <source>Converting %n files</source>
        <translation>
            <numerusform>Converting %n file</numerusform>
            <numerusform>Converting %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The conversion is over. The computer will sleep in %n seconds.</source>
        <translation>
            <numerusform>The conversion is over. The computer will sleep in %n second.</numerusform>
            <numerusform>The conversion is over. The computer will sleep in %n seconds.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The conversion is over. The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>The conversion is over. The computer will shut down in %n second.</numerusform>
            <numerusform>The conversion is over. The computer will shut down in %n seconds.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n results are shorter than their source!</source>
        <translation>
            <numerusform> %n result is shorter than its source!</numerusform>
            <numerusform> %n results are shorter than their source!</numerusform>
        </translation>
    </message>
</context>
</TS>
