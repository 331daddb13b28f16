/*
 * Each menu item is backed by a Qt action, and submenus, the menu bar and the pop-up menu are
 * filled with those actions. A choice made through the Qt action and one returned by the pop-up
 * seam both end in TMenuItem::Click, which dispatches OnClick. Menus and parent items keep plain
 * pointers to their items and do not delete them.
 */
#include "vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    action_ = new QAction();
    QObject::connect(action_, &QAction::triggered, [this] { Click(); });
    Caption.Bind([this](const std::string& c) {
        // A separator is a bare line; a text would be drawn beside it.
        action_->setSeparator(c == "-");
        action_->setText(c == "-" ? QString() : ToQ(c));
    });
    Enabled.Bind([this](const bool& e) { action_->setEnabled(e); });
    Visible.Bind([this](const bool& v) { action_->setVisible(v); });
}

TMenuItem::~TMenuItem() {
    delete submenu_;
    delete action_;
}

void TMenuItem::Add(TMenuItem* item) {
    item->parent_ = this;
    items_.push_back(item);
    if (!submenu_) {
        submenu_ = new QMenu();
        action_->setMenu(submenu_);
    }
    submenu_->addAction(item->Action());
}

// A disabled item is refused here too, since code can call Click without going through the Qt
// action.
void TMenuItem::Click() {
    if (!Enabled() || !OnClick) return;
    Dispatch([this] { OnClick(this); });
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner) {}

void TMainMenu::Add(TMenuItem* item) { items_.push_back(item); }

// Items added after this call do not reach the bar.
void TMainMenu::AttachTo(QMenuBar* bar) {
    for (TMenuItem* item : items_) bar->addAction(item->Action());
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) { menu_ = new QMenu(); }

TPopupMenu::~TPopupMenu() { delete menu_; }

void TPopupMenu::Add(TMenuItem* item) {
    items_.push_back(item);
    menu_->addAction(item->Action());
}

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup) Dispatch([this] { OnPopup(this); });
    if (TMenuItem* chosen = ModalSeam().Popup(*this, x, y)) chosen->Click();
}
