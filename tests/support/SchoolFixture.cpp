#include "support/SchoolFixture.h"

#include "frame/VLDate.h"
#include "latent/vlSchule.h"

namespace testsupport {

SchoolFixture::SchoolFixture(FrameFixture *frame)
    : m_frame(frame ? frame : new FrameFixture)
{
    InitSchuleUnit();
    DefaultDateFormat = QStringLiteral("dd.mm.yyyy");
}

SchoolFixture::~SchoolFixture()
{
    DoneSchuleUnit();
}

} // namespace testsupport
