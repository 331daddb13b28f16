// Main and pop-up menus.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

class QAction;
class QMenu;
class QMenuBar;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    StrProp Caption;  // "-" makes a separator
    Prop<bool> Enabled{true};
    Prop<bool> Visible{true};
    TNotifyEvent OnClick;

    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }
    TMenuItem* Parent() const { return parent_; }
    void Click();
    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return submenu_; }

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    QAction* action_ = nullptr;
    QMenu* submenu_ = nullptr;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }
    // Builds the form's menu bar from the items.
    void AttachTo(QMenuBar* bar);

private:
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }
    TNotifyEvent OnPopup;
    // Runs OnPopup, opens the menu at the screen point and runs the chosen item.
    void Popup(int x, int y);
    QMenu* Menu() const { return menu_; }

private:
    std::vector<TMenuItem*> items_;
    QMenu* menu_ = nullptr;
};
