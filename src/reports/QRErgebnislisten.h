#pragma once
// The five compiled result lists. Their print jobs fill the data module's general query, set the
// fields below and call Execute (TQRListe):
//   TfrmQRErgebnislisteDZ          "Leistungen Einzeldisziplin" and the result table's print:
//                                  every participant entered for one discipline, no places
//   TfrmQRErgebnislisteDisziplin   "Ergebnisliste Einzeldisziplin": ranked by the value, two
//                                  columns per page
//   TfrmQRErgebnislistePunkte      "Ergebnisliste Mehrkampf": ranked by the points total, with
//                                  the line of disciplines under each participant
//   TfrmQRErgebnislistePunkteKF    "Ergebnisliste Mehrkampf (Kurzform)": the same in two columns
//   TfrmQRErgebnislisteGesamt      "Ergebnisliste": every discipline of every class, ranked
// The lists with places number them with the shared-place rule (SharedPlaces), per competition
// class (per class and discipline in the overall list).

#include "reports/QRListe.h"

namespace db {
class Query;
}

class TfrmQRErgebnislisteDZ : public TQRListe {
public:
    explicit TfrmQRErgebnislisteDZ(QWidget *parent = nullptr);

    QString Disziplin; // discipline code
    QString Messart;   // "T" or "L"
    QString DMask;     // display mask of the discipline

    QString Title() const override { return QStringLiteral("Leistungen Einzeldisziplin"); }
    report::Preview::ZoomMode Zoom() const override { return report::Preview::ZoomMode::WholePage; }

protected:
    void ReadRows(db::DataSet &qy, TQRZeilen &rows) override;
    report::Page Layout(const TQRZeilen &rows) const override;
};

class TfrmQRErgebnislisteDisziplin : public TQRListe {
public:
    using TQRListe::TQRListe;

    QString ADisziplin;
    QString AWettkampfklasse;
    QString AVerein;
    QString ARiege;
    int iPlatzMax = 0; // last place printed, 0 for all
    // Read from the catalogue when the report starts.
    QString AMessart;
    QString ADMask;

    QString Title() const override { return QStringLiteral("Ergebnisliste Einzeldisziplin"); }

protected:
    void QRBeforePrint() override;
    void ReadRows(db::DataSet &qy, TQRZeilen &rows) override;
    report::Page Layout(const TQRZeilen &rows) const override;
};

class TfrmQRErgebnislistePunkte : public TQRListe {
public:
    using TQRListe::TQRListe;

    QString AWettkampfklasse;
    QString AVerein;
    QString ARiege;
    int iPlatzMax = 0;

    QString Title() const override { return QStringLiteral("Ergebnisliste Mehrkampf"); }

protected:
    void QRBeforePrint() override;
    void ReadRows(db::DataSet &qy, TQRZeilen &rows) override;
    report::Page Layout(const TQRZeilen &rows) const override;
    // The rows ranked by SUMPunkte; withDisciplines adds the discipline line.
    void ReadRanked(db::DataSet &qy, TQRZeilen &rows, bool withDisciplines) const;
    // start followed by "[class] [club] [squad]" for the chosen filters.
    QString filterLine(const QString &start) const;
    bool m_classHeader = true; // off while one class is chosen
};

class TfrmQRErgebnislistePunkteKF : public TfrmQRErgebnislistePunkte {
public:
    using TfrmQRErgebnislistePunkte::TfrmQRErgebnislistePunkte;

    QString Title() const override { return QStringLiteral("Ergebnisliste Mehrkampf (Kurzform)"); }

protected:
    void QRBeforePrint() override;
    void ReadRows(db::DataSet &qy, TQRZeilen &rows) override;
    report::Page Layout(const TQRZeilen &rows) const override;
};

class TfrmQRErgebnislisteGesamt : public TQRListe {
public:
    explicit TfrmQRErgebnislisteGesamt(QWidget *parent = nullptr);

    int PlatzMax = 0; // last place printed, 0 for all

    QString Title() const override { return QStringLiteral("Ergebnisliste"); }

protected:
    void ReadRows(db::DataSet &qy, TQRZeilen &rows) override;
    report::Page Layout(const TQRZeilen &rows) const override;
};

// Starts the selection of the single-discipline sheet in qy (closed and cleared first): the
// participants entered for the discipline, absent ones included, with its value, status, points
// and attempts under the names the sheet reads. The caller adds its conditions and its order.
void SelectLeistungenEinzeldisziplin(db::Query &qy, const QString &code);

// The whole selection of the single-discipline result list in qy (closed and cleared first):
// the participants with a result in the discipline (a value above 0 and a status below 2),
// neither absent nor without scoring, narrowed by conditions ("AND (...) " parts), ordered by
// class, value (lower times, longer distances first), attempts and name.
void SelectErgebnislisteEinzeldisziplin(db::Query &qy, const QString &code,
                                        const QString &conditions);

// The forms' global variables: a print job creates its list here and frees it when done.
extern TfrmQRErgebnislisteDZ *frmQRErgebnislisteDZ;
extern TfrmQRErgebnislisteDisziplin *frmQRErgebnislisteDisziplin;
extern TfrmQRErgebnislistePunkte *frmQRErgebnislistePunkte;
extern TfrmQRErgebnislistePunkteKF *frmQRErgebnislistePunkteKF;
extern TfrmQRErgebnislisteGesamt *frmQRErgebnislisteGesamt;
