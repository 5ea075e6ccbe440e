// The resource ids of the window Main_form and its controls, each named
// after the control it identifies; shared by the resource script, the
// window's code and the tests that drive it from another process.
#pragma once

#define IDD_Main_form 100

// The controls, in the keyboard focus order of the window.
#define IDC_Button1 1000
#define IDC_RadioButton1 1001
#define IDC_RadioButton2 1002
#define IDC_RadioButton3 1003
#define IDC_RadioButton4 1004
#define IDC_magedit 1005
#define IDC_UpDown1 1006
#define IDC_epoch1 1007
#define IDC_powerdown_enabled 1008
#define IDC_UCAC4_catalogue 1009
#define IDC_UCAC4_browse 1010
#define IDC_Tycho2_catalogue 1011
#define IDC_Tycho2_browse 1012
#define IDC_Box_tycho2 1013
#define IDC_box_UCAC4 1014
#define IDC_short_record1 1015
#define IDC_abbreviation 1016
#define IDC_output_folder 1017
#define IDC_output_browse 1018

// What the window shows, and its fixed texts and frames.
#define IDC_status1 1100
#define IDC_StatusBar1 1101
#define IDC_progress_bar 1102
#define IDC_progress_details 1103
#define IDC_Bevel1 1104
#define IDC_GroupBox1 1105
#define IDC_RadioGroup1 1106
#define IDC_Label1 1111
#define IDC_Label2 1112
#define IDC_Label3 1113
#define IDC_Label4 1114
#define IDC_Label5 1115
#define IDC_Label6 1116
#define IDC_Label7 1117
#define IDC_Label8 1118
#define IDC_Label9 1119
#define IDC_Label10 1120
#define IDC_Label11 1121
#define IDC_Label12 1122
#define IDC_Label13 1123
#define IDC_Label14 1124
#define IDC_Label15 1125
#define IDC_Label16 1126
#define IDC_Label_epoch 1127
#define IDC_Label_output 1128
