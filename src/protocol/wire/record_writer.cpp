// The last step of writing every object of a record: its gathered members in the order of
// the writer's form.

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol::wire {

void ObjectMembers::write_object(JsonWriter& writer) {
    if (writer.sorted()) {
        // A handful of members each: insertion sort, by the bytes of the names.
        for (std::size_t i = 1; i < count_; ++i) {
            const MemberOut member = members_[i];
            std::size_t j = i;
            for (; j > 0 && member.name < members_[j - 1].name; --j) members_[j] = members_[j - 1];
            members_[j] = member;
        }
    }
    writer.begin_object();
    for (std::size_t i = 0; i < count_; ++i) {
        writer.key(members_[i].name);
        members_[i].write(writer, members_[i].value);
    }
    writer.end_object();
}

}  // namespace nuv::protocol::wire
