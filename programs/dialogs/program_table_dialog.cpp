/*
 * Builds one page of the program table, with a radio column for choosing a row and static texts
 * for its contents. The radio column is the only control that transfers data, matching the single
 * word tableSelection; another such control would need a larger block.
 */
#include <string>

#include "conventions/dialogs/dialog_builder.h"
#include "programs/dialogs/program_table.h"
#include "programs/program_row.h"

TDialog* programTableDialog(const ProgramTable& programs, int first, int last) {
    return buildDialog(TRect(0, 3, 80, 21), "Programtáblázat", [&](TDialog* d) {
        auto* rows = new TRadioButtons(TRect(2, 4, 78, 14), itemList({"", "", "", "", "", "", "", "", "", ""}));
        d->insert(rows);
        d->insert(new TLabel(TRect(1, 3, 10, 4), "~P~rogram:", rows));
        d->insert(new TStaticText(TRect(13, 2, 79, 3), "Bekapcsolás       Kikapcsolás     Idözítés Relé    Ismétlés"));
        std::string rule;
        for (int i = 0; i < 64; ++i) rule += "═";
        d->insert(new TStaticText(TRect(13, 3, 79, 4), rule));
        // Program `first` lands on y 4, the top line of the radio column, so ten programs fill y 4
        // to 13.
        for (int i = first; i < last; ++i) {
            int y = 4 + (i - first);
            for (const RowPiece& piece : programRowPieces(programs[size_t(i)], i))
                d->insert(new TStaticText(TRect(piece.left, y, piece.right, y + 1), piece.text));
        }
        d->insert(new TButton(TRect(2, 15, 17, 17), "~B~eállítás", cmOK, bfDefault));
        // TDialog closes itself on cmOK, cmCancel, cmYes and cmNo, so paging needs no handler;
        // programTablePage translates the command.
        d->insert(new TButton(TRect(28, 15, 38, 17), "~<~---", cmNo, bfNormal));
        d->insert(new TButton(TRect(42, 15, 52, 17), "---~>~", cmYes, bfNormal));
        d->insert(new TButton(TRect(63, 15, 78, 17), "~V~issza", cmCancel, bfNormal));
        d->selectNext(false);
    });
}
