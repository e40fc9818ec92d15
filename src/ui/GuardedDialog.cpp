/*
 * Asks closeQuery once per close, then resets the flag so a reopened dialog asks again.
 */
#include "ui/GuardedDialog.h"

void GuardedDialog::done(int result)
{
    if (!mClosing) {
        if (!closeQuery())
            return;
        mClosing = true;
    }
    QDialog::done(result);
    mClosing = false;
}
