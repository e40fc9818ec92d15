/*
 * Brings up the school unit over a frame fixture, owning either the given one or a new
 * FrameFixture, and tears the unit down again on destruction.
 */
#include "support/SchoolFixture.h"

#include "frame/VLDate.h"
#include "support/DataFixture.h"
#include "latent/vlSchule.h"

namespace testsupport {

SchoolFixture::SchoolFixture(FrameFixture *frame) : m_frame(frame ? frame : new FrameFixture)
{
    InitSchuleUnit();
    DefaultDateFormat = QStringLiteral("dd.mm.yyyy");
}

SchoolFixture *SchoolFixture::withCompetition(const QString &name)
{
    auto *data = new DataFixture;
    auto *fx = new SchoolFixture(data);
    if (data->openNew(name))
        return fx;
    delete fx;
    return nullptr;
}

SchoolFixture::~SchoolFixture()
{
    DoneSchuleUnit();
}

} // namespace testsupport
