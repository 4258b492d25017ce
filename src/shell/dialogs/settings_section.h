#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace korvane {

class TarnelIcon;

// The header of a settings section: a button that announces whether its section is expanded.
class SettingsSectionHeader : public QPushButton
{
public:
    SettingsSectionHeader(const QString &id, char16_t icon, const QString &title,
        const std::optional<QString> &description, QWidget *parent = nullptr);

    TarnelIcon *chevron() const { return m_chevron; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TarnelIcon *m_chevron;
};

// One collapsible section of the settings dialog: its header and its controls. Every section
// starts collapsed; pressing the header (or Space or Enter on it) toggles it, the chevron turns by
// half a turn and the body grows or shrinks over 180 ms (at once under reduced motion). A
// collapsed body keeps its controls and their state.
class SettingsSection : public QWidget
{
public:
    static constexpr int kToggleMilliseconds = 180;

    SettingsSection(const QString &id, char16_t icon, const QString &title,
        const std::optional<QString> &description, const QList<QWidget *> &controls,
        QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }
    SettingsSectionHeader *header() const { return m_header; }
    QWidget *body() const { return m_body; }

private:
    void animateTo(bool expanded);

    QString m_id;
    bool m_expanded = false;
    SettingsSectionHeader *m_header;
    QWidget *m_body;
    QVariantAnimation *m_animation;
};

} // namespace korvane
