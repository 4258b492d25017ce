#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace korvane {

class TarnelIcon;

// The expand and collapse chevron of expandable sections: the "action.expand" icon (the font's
// downward chevron). Inside a section (the nearest ancestor with a notifying bool property
// "expanded") it turns half a turn while the section is expanded, over 200 ms with an ease-in
// curve, at once under reduced motion.
class TarnelExpansionIcon : public QWidget
{
    Q_OBJECT

public:
    static inline constexpr int kTurnMilliseconds = 200;

    explicit TarnelExpansionIcon(QWidget *parent = nullptr);

    TarnelIcon *icon() const { return m_icon; }
    // The section followed, or null.
    QWidget *section() const { return m_section; }

protected:
    bool event(QEvent *event) override;

private Q_SLOTS:
    void sectionChanged();

private:
    void findSection();
    void turnTo(qreal turns, bool animate);

    TarnelIcon *m_icon;
    QVariantAnimation *m_turn;
    QPointer<QWidget> m_section;
    QMetaObject::Connection m_sectionConnection;
};

} // namespace korvane
