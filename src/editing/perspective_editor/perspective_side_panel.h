#pragma once

#include <QScrollArea>

class QCheckBox;
class QLabel;

namespace korvane {

class PerspectiveButton;
class PerspectiveEditorState;
class ViewerDropdownButtonFormField;

// The side panel of the perspective dialog: twelve rows from the edge being marked down to the
// reset button. Its widgets are made once; every state change shows, hides, words and enables
// them again, so a drag on the canvas rebuilds nothing here.
class PerspectiveSidePanel : public QScrollArea
{
public:
    // The rows, top to bottom.
    enum Row {
        edgeRow,
        modeRow,
        instructionRow,
        analysisRow,
        suggestionRow,
        statusRow,
        actionRow,
        explanationRow,
        offsetNoteRow,
        alignCheckRow,
        limitNoteRow,
        gridRow,
        resetRow,
        rowCount
    };

    explicit PerspectiveSidePanel(PerspectiveEditorState &state, QWidget *parent = nullptr);

    bool isRowShown(Row row) const;
    QWidget *row(Row row) const { return m_rows[row]; }
    // The texts of the panel's labels and buttons that are shown, top to bottom.
    QStringList shownTexts() const;

    PerspectiveButton *widthChip() const { return m_widthChip; }
    PerspectiveButton *heightChip() const { return m_heightChip; }
    PerspectiveButton *guideButton() const { return m_guideButton; }
    PerspectiveButton *autoSegment() const { return m_autoSegment; }
    PerspectiveButton *manualSegment() const { return m_manualSegment; }
    ViewerDropdownButtonFormField *modeField() const { return m_modeField; }
    PerspectiveButton *rerunButton() const { return m_rerunButton; }
    QLabel *statusBox() const { return m_status; }
    PerspectiveButton *photoOption() const { return m_photoOption; }
    PerspectiveButton *linesOption() const { return m_linesOption; }
    QCheckBox *alignCheck() const { return m_alignCheck; }
    QCheckBox *gridCheck() const { return m_gridCheck; }
    PerspectiveButton *resetButton() const { return m_resetButton; }

private:
    QWidget *addRow(Row row);
    QLabel *heading(const QString &text, QWidget *parent) const;
    QLabel *note(QWidget *parent, qreal pointSize = 11) const;
    void buildEdgeRow();
    void buildModeRow();
    void buildInstructionRows();
    void buildSuggestionAndStatusRows();
    void buildActionRows();
    void buildClosingRows();
    void refresh();
    void refreshRows();

    PerspectiveEditorState &m_state;
    QWidget *m_column;
    QWidget *m_rows[rowCount] = {};
    PerspectiveButton *m_widthChip = nullptr;
    PerspectiveButton *m_heightChip = nullptr;
    PerspectiveButton *m_guideButton = nullptr;
    QLabel *m_scopeNote = nullptr;
    PerspectiveButton *m_autoSegment = nullptr;
    PerspectiveButton *m_manualSegment = nullptr;
    QLabel *m_instruction = nullptr;
    ViewerDropdownButtonFormField *m_modeField = nullptr;
    PerspectiveButton *m_rerunButton = nullptr;
    QLabel *m_status = nullptr;
    PerspectiveButton *m_photoOption = nullptr;
    PerspectiveButton *m_linesOption = nullptr;
    QLabel *m_explanation = nullptr;
    QCheckBox *m_alignCheck = nullptr;
    QLabel *m_alignSubtitle = nullptr;
    QLabel *m_limitNote = nullptr;
    QCheckBox *m_gridCheck = nullptr;
    PerspectiveButton *m_resetButton = nullptr;
};

} // namespace korvane
