#include <gtest/gtest.h>

#include "invite/extender/extender.h"
#include "invite/services/keyboard_handler.h"
#include "pc/bios.h"

namespace {

struct KeyboardFixture : ::testing::Test {
    pc::Machine m;
    invite::Extender ext{m, ""};
    invite::KeyboardHandler keyboard{m, ext};

    void let_keys_arrive() {
        for (int i = 0; i < 20; ++i) m.idle();
    }
};

TEST_F(KeyboardFixture, KeysAreAcknowledgedAndDiscardedInEitherMode) {
    const pc::FarPointer bios_vector = m.real_mode_vector(0x09);
    keyboard.install();
    EXPECT_NE(m.real_mode_vector(0x09), bios_vector);
    m.keyboard().deliver(0x1E);  // 'a' make
    let_keys_arrive();
    // A key that comes during a real-mode call is handed to the same handler.
    m.in_real_mode([&] {
        m.keyboard().deliver(0x01);  // ESC make
        let_keys_arrive();
    });
    EXPECT_TRUE(m.bios().type_ahead().empty());
    EXPECT_EQ(m.in8(0x60), 0x01);  // ESC is still there to be polled
    EXPECT_EQ(m.pic().in_service_register(), 0);

    keyboard.remove();
    EXPECT_EQ(m.real_mode_vector(0x09), bios_vector);
    m.keyboard().deliver(0x1E);
    let_keys_arrive();
    EXPECT_EQ(m.bios().type_ahead().size(), 1u);  // the BIOS has its keys again
}

}  // namespace
