#pragma once

#include "core/tags/templatecheck.h"

#include <QGroupBox>

#include <vector>

class QListWidget;

// The template check's findings under the grid; hidden while there are
// none unless revealed. A click or Enter on a finding asks for its place.
class TFindingsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TFindingsPanel(QWidget *parent = nullptr);

    void SetFindings(std::vector<TTemplateFinding> findings);
    const std::vector<TTemplateFinding> &Findings() const { return FFindings; }
    // "Check template": shows the panel from now on, with "No problems
    // found." when there is nothing to report.
    void Reveal();

    QListWidget *FindingsList;

signals:
    // The index of the finding in Findings().
    void FindingActivated(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate(int row);
    std::vector<TTemplateFinding> FFindings;
    bool FReveal = false;
};
