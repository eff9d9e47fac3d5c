// Resource ids of the tray program, shared by the resource script and the code.
#pragma once

#define IDD_MAIN_WINDOW 102
#define IDI_PROGRAM 128
#define IDP_BACKGROUND 130
#define IDP_LOGO 131
#define IDR_TRAY_MENU 132
#define IDR_SETTINGS_PACKAGE 133
#define IDD_ITEM_LIST 134
#define IDP_MENU_TEXTURE 136
#define IDP_MENU_QUIT 137
#define IDP_MENU_SHOW 138
#define ID_MENU_SHOW 32772
#define ID_MENU_QUIT 32773
