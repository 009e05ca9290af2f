// The marks of a container switched on, in its description and its box name, and their rules.
#include "marking/marks.h"

#include "host/game.h"

namespace mendwell {

using host::Widen;

bool CarriesMarker(APrimalStructureItemContainer* container) {
  return host::Find(host::View(host::DescriptiveName(container)), kMarkerWide,
                    /*ignore_case=*/true) >= 0;
}

bool HasSwitchSuffix(const host::String& description) {
  return description.Find(Widen(kDescriptionSuffix), /*ignore_case=*/true) >= 0;
}

void PutMarks(APrimalStructureItemContainer* container, const host::String& description) {
  description.Appended(Widen(kDescriptionSuffix)).MoveInto(host::DescriptiveName(container));
  host::String box =
      host::String::CopyOf(host::BoxName(container)).FormattedInto(Widen(kBoxNameFormat));
  host::NetUpdateBoxName(container, *box.Ptr());
}

void TakeMarksOff(APrimalStructureItemContainer* container, const host::String& description) {
  description.Without(Widen(kDescriptionSuffix), /*ignore_case=*/true)
      .MoveInto(host::DescriptiveName(container));
  host::String box = host::String::CopyOf(host::BoxName(container))
                         .Without(Widen(kBoxNameSuffix), /*ignore_case=*/true);
  host::NetUpdateBoxName(container, *box.Ptr());
}

}  // namespace mendwell
