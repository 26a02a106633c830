; Hotstrings as AutoHotkey's documentation writes them.
#SingleInstance Force

::btw::by the way
::FYI::for your information ; a comment after a space
:*:j@::jsmith@example.com
:?:al::airline
:C:BTW::By The Way
:o:ahk::AutoHotkey
:B0:<em>::</em>
:R:raw1::Thanks! ^_^ {and} #1
:T:txt::Plain {text} with + and !
::ctrl::press ^c now
::sig::Best regards,{Enter}John{Tab}Smith
::bang::Great{!} A {U+00E9}t{U+00E9}
::esc::semi`; colon`: tick`` tab`tend
::home::{Home}Start

::text1::
(
Any text between the top and bottom parentheses is treated literally.
    Indented line keeps its indent.
)

::text2::
(LTrim Join`s
    one
    two
)

:X:rmsg::MsgBox "You typed rmsg"

::code::
MsgBox You typed code.
return

/*
::hidden::inside a block comment
*/

^j::Send "Hotkey, not a hotstring"

#Hotstring *
::auto::fires at once
#Hotstring *0
::after::back to normal

#IfWinActive ahk_exe notepad.exe
::np::only in Notepad
#IfWinActive
::anywhere::in every window
