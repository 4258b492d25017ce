#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace korvane {

// What the cloud section is while nobody is signed in: a card with a round cloud sign, the
// title "Korvane Viewer · brez prijave", why to sign in and the button "Prijava v Korvane". No
// header, no search, no collapse.
class SignedOutCloudCard : public QWidget
{
public:
    SignedOutCloudCard(std::function<void()> onSignIn, QWidget *parent = nullptr);

    void setOnSignIn(std::function<void()> onSignIn) { m_onSignIn = std::move(onSignIn); }
    QPushButton *signInButton() const { return m_signIn; }

private:
    std::function<void()> m_onSignIn;
    QPushButton *m_signIn = nullptr;
};

} // namespace korvane
