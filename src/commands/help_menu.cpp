/*
 * Holds the help text as one string literal and shows it as a list dialog.
 */
#include "commands/help_menu.h"

#include "host/dialog_ids.h"
#include "host/natives.h"

namespace kerbo::commands {

const char* HelpMenuText() {
    return "赛车系统帮助:\n"
           "{00EEEE}  /r h(elp) {FFFFFF}- 查看赛车系统帮助\n"
           "{00EE00}要使用下列命令, 您必须先登录: \n"
           "{00EEEE}  /r s(tart) [赛道名称]{FFFFFF}- 发起一场比赛\n"
           "{00EEEE}  /r g(o) {FFFFFF}- 开始比赛\n"
           "{00EEEE}  /r e(vent) {FFFFFF}- 查看赛事列表\n"
           "{00EEEE}  /r j(oin) [playerid] {FFFFFF}- 加入指定玩家参与的比赛\n"
           "{00EEEE}  /r l(eave) {FFFFFF}- 离开比赛\n"
           "{00EEEE}  /r v(iew) {FFFFFF}- 查看个人生涯资料\n"
           "{00EEEE}  /r v(iew) [playerid] {FFFFFF}- 查看指定玩家生涯资料\n"
           "{00EEEE}  /r t(rack) {FFFFFF}- 查看赛道列表\n"
           "{00EEEE}  /r t(rack) [赛道名称] {FFFFFF}- 查看指定赛道的资料\n"
           "{00EE00}要使用下列命令, 您必须是GM: \n"
           "{00EEEE}  /r a(dmin) {FFFFFF}- 打开控制面板\n"
           "{00EEEE}  /r b(uild) {FFFFFF}- 进入编辑模式\n"
           "{00EEEE}  /r c(onfirm)p(os) {FFFFFF}- 确认坐标设定";
}

void ShowHelpMenu(int playerid) {
    natives::ShowPlayerDialog(playerid, host::HelpMenu, host::ListStyle, HelpMenuText(), "执行",
                              "关闭");
}

}  // namespace kerbo::commands
