#pragma once

#include <QString>
#include <QWidget>

namespace korvane {

// One count badge of the bulk download's result: an icon and "label: count" on a rounded
// tint, in the error colours when it is highlighted as an error.
class BulkDownloadMetric : public QWidget
{
public:
    BulkDownloadMetric(
        char16_t icon, const QString &label, int count, bool isError, QWidget *parent = nullptr);

    char16_t icon() const { return m_icon; }
    const QString &label() const { return m_label; }
    int count() const { return m_count; }
    bool isError() const { return m_isError; }
    // What the badge reads.
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    QString m_label;
    int m_count;
    bool m_isError;
};

} // namespace korvane
