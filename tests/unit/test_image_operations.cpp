/*
 * Checks the route an image takes from raw bytes to a numbered resource. Headers are read for
 * format and size before decoding, integrity and size limits are tested separately, and base64
 * text is decoded strictly. The later tests send the same concerns through named commands, where
 * success yields a handle and failure a message naming the argument at fault. Handles carry state
 * between calls, so those tests depend on the order in which images and menus are created.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"
#include "resources/byte_arguments.hpp"
#include "resources/image.hpp"
#include "resources/image_header.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

TEST(ImageHeader, FormatAndSizeFromTheHeaderAlone) {
    // A PNG signature and IHDR of a 640 x 3 image, the pixel data left out: the header is all
    // that is read.
    const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                    'I',  'H', 'D', 'R', 0,    0,    2,    0x80, 0, 0, 0, 3};
    auto header = resources::read_image_header(png);
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header.value().format, resources::ImageFormat::png);
    EXPECT_EQ(header.value().width, 640u);
    EXPECT_EQ(header.value().height, 3u);

    // SOI, an APP0 segment to skip, fill bytes, then SOF2 (progressive) of 300 x 70000 % 65536.
    const Bytes jpeg{0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F', 0xff, 0xff, 0xc2, 0, 11, 8, 0x01, 0x2c, 0x01, 0x90, 3};
    header = resources::read_image_header(jpeg);
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header.value().format, resources::ImageFormat::jpeg);
    // A JPEG frame header gives the height before the width: 0x012c is 300 and 0x0190 is 400.
    // Swapping the two reads would fail here.
    EXPECT_EQ(header.value().height, 300u);
    EXPECT_EQ(header.value().width, 400u);
}

TEST(ImageHeader, EverythingElseIsRefusedBeforeAnyDecoder) {
    // The messages separate bytes that run out from bytes that are wrong. An APP0 length of 200
    // runs past the end and is cut short, while a length of 0 is broken because it cannot even
    // cover its own two bytes. Reaching 0xda, the start of the scan, means no frame header can
    // follow. A byte other than 0xff where a marker should begin is a broken marker.
    const std::pair<Bytes, std::string> cases[] = {
        {{}, "the bytes are not a PNG or JPEG image"},
        {{'G', 'I', 'F', '8', '9', 'a'}, "the bytes are not a PNG or JPEG image"},
        {{'<', 's', 'v', 'g'}, "the bytes are not a PNG or JPEG image"},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}, "the PNG header is cut short"},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'D', 'A', 'T', 0, 0, 0, 1, 0, 0, 0, 1},
         "the PNG image has no IHDR chunk"},
        {{0xff, 0xd8, 0xff}, "the JPEG header is cut short"},
        {{0xff, 0xd8, 0xff, 0xe0, 0, 200}, "the JPEG header is cut short"},
        {{0xff, 0xd8, 0xff, 0xda, 0, 2}, "the JPEG image has no frame header"},
        {{0xff, 0xd8, 0xff, 0xe0, 0, 0}, "the JPEG image has a broken segment"},
        {{0xff, 0xd8, 0xff, 0xe0, 0, 2, 0x12}, "the JPEG image has a broken marker"},
    };
    for (const auto& [bytes, text] : cases) {
        const auto header = resources::read_image_header(bytes);
        ASSERT_FALSE(header) << text;
        EXPECT_EQ(header.error(), text);
    }
}

TEST(ImageIntegrity, APngMustBeWholeAndAJpegMustEnd) {
    // A 1 x 1 PNG as image tools write it: IHDR, IDAT, IEND.
    const Bytes png =
        resources::base64_decode(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==")
            .value();
    const auto png_check = [](const Bytes& bytes) {
        auto whole = resources::check_image_integrity(bytes, resources::ImageFormat::png);
        return whole ? std::string("whole") : whole.error();
    };
    EXPECT_EQ(png_check(png), "whole");
    // The last 12 bytes are the IEND chunk: length, type and checksum, with no data. Without it
    // each remaining chunk is intact, yet the file still counts as cut short.
    EXPECT_EQ(png_check(Bytes(png.begin(), png.end() - 12)), "the PNG image is damaged: it is cut short");
    EXPECT_EQ(png_check(Bytes(png.begin(), png.begin() + 50)), "the PNG image is damaged: it is cut short");
    Bytes garbled = png;
    // Flipping one bit leaves all lengths valid, so the checksum alone can reveal it. Chunks are
    // counted from one, which makes IDAT chunk 2.
    garbled[45] ^= 0x10;  // inside the IDAT data
    EXPECT_EQ(png_check(garbled), "the PNG image is damaged: the checksum of chunk 2 is wrong");
    Bytes long_chunk = png;
    // The IDAT chunk starts at 33, after the 8-byte signature and the 25-byte IHDR chunk. Offset
    // 36 is the low byte of its length, which now claims at least 255 bytes. The length has to be
    // checked before the checksum is looked for, or the read would leave the buffer.
    long_chunk[33 + 3] = 0xff;  // the IDAT length runs past the end
    EXPECT_EQ(png_check(long_chunk), "the PNG image is damaged: it is cut short");
    // IHDR and IEND alone: no image data.
    Bytes empty(png.begin(), png.begin() + 33);
    // Both chunks keep their valid checksums, so the missing image data is the one thing left to
    // report.
    empty.insert(empty.end(), png.end() - 12, png.end());
    EXPECT_EQ(png_check(empty), "the PNG image is damaged: it has no image data");

    // JPEG has no checksums, so the check is weaker: this file has no frame header and still
    // passes because it ends with 0xff 0xd9.
    const Bytes jpeg{0xff, 0xd8, 0xff, 0xda, 0, 2, 1, 2, 0xff, 0xd9};
    EXPECT_TRUE(resources::check_image_integrity(jpeg, resources::ImageFormat::jpeg));
    EXPECT_EQ(
        resources::check_image_integrity(Bytes(jpeg.begin(), jpeg.end() - 1), resources::ImageFormat::jpeg).error(),
        "the JPEG image is cut short");
}

// The area limit is inclusive: 16384 * 1024 is exactly 16777216 and passes. A square of 16384
// keeps both sides within range but fails on area, so the sides alone are not a sufficient test.
TEST(ImageSize, LimitsOfWidthHeightAndArea) {
    EXPECT_TRUE(resources::check_image_size(1, 1));
    EXPECT_TRUE(resources::check_image_size(16384, 1024));
    EXPECT_EQ(resources::check_image_size(0, 5).error(), "the width 0 is not between 1 and 16384");
    EXPECT_EQ(resources::check_image_size(5, -1).error(), "the height -1 is not between 1 and 16384");
    EXPECT_EQ(resources::check_image_size(16385, 1).error(), "the width 16385 is not between 1 and 16384");
    EXPECT_EQ(resources::check_image_size(16384, 16384).error(),
              "the image of 16384 x 16384 pixels is larger than 16777216 pixels");
}

TEST(Base64Decoding, StrictDecoding) {
    EXPECT_EQ(resources::base64_decode("").value(), Bytes{});
    EXPECT_EQ(resources::base64_decode("AQIDBA==").value(), (Bytes{1, 2, 3, 4}));
    // Padding may be left out entirely, but where it is present it must be complete, as the first
    // rejected case shows.
    EXPECT_EQ(resources::base64_decode("AQIDBA").value(), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(resources::base64_decode("+/+/").value(), (Bytes{0xfb, 0xff, 0xbf}));
    // Two final characters carry 12 bits for one byte, so the lowest four must be zero. Q is 16
    // and leaves none, whereas R is 17 and leaves a stray bit; accepting it would let two texts
    // stand for the same bytes. The URL-safe alphabet and white space are refused too, and a
    // control character is reported by its number.
    const std::pair<std::string, std::string> bad[] = {
        {"AQIDBA=", "misplaced padding"}, {"AQ===", "misplaced padding"},
        {"A", "a truncated last group"},  {"AQ=D", "a \"=\" at offset 2"},
        {"AQ I", "a \" \" at offset 2"},  {"AQ\nI", "the byte 10 at offset 2"},
        {"-_8=", "a \"-\" at offset 0"},  {"AR==", "stray bits in the last group"},
    };
    for (const auto& [text, why] : bad) {
        const auto decoded = resources::base64_decode(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error(), "the text is not base64 (" + why + ")") << text;
    }
}

// Gives the command tests a suite name of their own and inherits the fixture unchanged.
class ImageOperations : public OperationsTest {};

TEST_F(ImageOperations, PixelsRoundTripAsArraysAndBase64) {
    const Json made = ok(call("image.new", {{"rgba", {1, 2, 3, 4, 250, 251, 252, 255}}, {"width", 2}, {"height", 1}}));
    EXPECT_EQ(made, (Json{{"handle", 1}, {"width", 2}, {"height", 1}}));
    // Read back as the base64 text of the bytes, which the page helper turns into bytes.
    EXPECT_EQ(ok(call("image.rgba", {{"handle", 1}})), "AQIDBPr7/P8=");
    EXPECT_EQ(ok(call("image.size", {{"handle", 1}})), (Json{{"width", 2}, {"height", 1}}));
    // The same eight bytes also fit 1 x 2, since width * height * 4 is again 8. Base64 input and
    // an array of numbers are interchangeable, and the second image receives the next handle.
    const Json again = ok(call("image.new", {{"rgba", "AQIDBPr7/P8="}, {"width", 1}, {"height", 2}}));
    EXPECT_EQ(again["handle"], 2);
    EXPECT_EQ(ok(call("image.rgba", {{"handle", 2}})), "AQIDBPr7/P8=");
}

// Each message must name the argument to blame. An excessive area is reported on height, although
// neither side breaks its own limit.
TEST_F(ImageOperations, BadSizesAndBuffersAreRejected) {
    const auto reject = [&](Json args) { return rejected(call("image.new", std::move(args))); };
    const Json four = Json::array({1, 2, 3, 4});
    EXPECT_EQ(reject({{"rgba", four}, {"width", 0}, {"height", 1}}),
              "invalid args `width` for command `image.new`: the width 0 is not between 1 and 16384");
    EXPECT_EQ(reject({{"rgba", four}, {"width", 1}, {"height", 100000}}),
              "invalid args `height` for command `image.new`: the height 100000 is not between 1 and 16384");
    EXPECT_EQ(reject({{"rgba", four}, {"width", 16384}, {"height", 16384}}),
              "invalid args `height` for command `image.new`: the image of 16384 x 16384 pixels is larger than "
              "16777216 pixels");
    EXPECT_EQ(reject({{"rgba", four}, {"width", 1.5}, {"height", 1}}),
              "invalid args `width` for command `image.new`: invalid type: floating point `1.5`, expected an "
              "integer");
    // The buffer must match width * height * 4 exactly. One byte too many is refused just like one
    // too few, so nothing is padded or cut.
    EXPECT_EQ(reject({{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: an image of 1 x 1 pixels needs 4 bytes of RGBA, not 3");
    EXPECT_EQ(reject({{"rgba", {1, 2, 3, 4, 5}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: an image of 1 x 1 pixels needs 4 bytes of RGBA, not 5");
    // Array elements are checked one by one, and the message gives the index. 256 and -1 must be
    // refused rather than wrapped into a byte.
    EXPECT_EQ(reject({{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: invalid value: integer `256` at index 2, expected a "
              "byte from 0 to 255");
    EXPECT_EQ(reject({{"rgba", {1, -1, 0, 4}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: invalid value: integer `-1` at index 1, expected a "
              "byte from 0 to 255");
    EXPECT_EQ(reject({{"rgba", {1, "2", 0, 4}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: invalid type: string \"2\" at index 1, expected a byte "
              "from 0 to 255");
    EXPECT_EQ(reject({{"rgba", {{"0", 1}}}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: invalid type: map, expected an array of bytes or a "
              "base64 text");
    EXPECT_EQ(reject({{"rgba", "AQI!"}, {"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: invalid value: the text is not base64 (a \"!\" at "
              "offset 3)");
    EXPECT_EQ(reject({{"width", 1}, {"height", 1}}),
              "invalid args `rgba` for command `image.new`: command image.new missing required key rgba");
    // None of the failed calls may leave an entry behind, so an image can be registered only after
    // its arguments have passed.
    EXPECT_EQ(resources.size(), 0u);
}

TEST_F(ImageOperations, EncodedImagesAndFilesGoThroughTheCodec) {
    // The codec used here accepts these three bytes as a 1 x 1 image, although they carry no PNG
    // or JPEG signature. The test therefore covers the way to the codec and back, not header
    // reading.
    EXPECT_EQ(ok(call("image.from_bytes", {{"bytes", {1, 2, 3}}})), (Json{{"handle", 1}, {"width", 1}, {"height", 1}}));
    EXPECT_EQ(ok(call("image.rgba", {{"handle", 1}})), "/wAA/w==");
    EXPECT_EQ(rejected(call("image.from_bytes", {{"bytes", {9, 9}}})),
              "invalid args `bytes` for command `image.from_bytes`: the bytes are not a PNG or JPEG image");
    EXPECT_EQ(ok(call("image.from_path", {{"path", "/images/red.png"}}))["handle"], 2);
    EXPECT_EQ(rejected(call("image.from_path", {{"path", "/etc"}})),
              "invalid args `path` for command `image.from_path`: \"/etc\" is not a regular file");
    // Switched off last because it affects later calls. The bytes accepted above now fail as
    // unavailable, and no argument is blamed.
    app.has_codec = false;
    EXPECT_EQ(rejected(call("image.from_bytes", {{"bytes", {1, 2, 3}}})),
              "`image.from_bytes` is not available on this desktop");
}

// Images and menus share one numbering: the image gets handle 1 and the menu handle 2. A lookup
// must therefore check the kind as well as the number.
TEST_F(ImageOperations, HandleMisuseIsRejected) {
    ok(call("image.new", {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}}));
    ok(call("menu.new", {{"kind", "menu"}}));
    // Zero, negative and unused numbers get the same answer, as none was ever given out. The
    // largest unsigned 64-bit value does not fit a signed integer and must be refused; converted
    // blindly it would turn into -1.
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "command image.size missing required key handle"},
        {{{"handle", "1"}}, "invalid type: string \"1\", expected an integer"},
        {{{"handle", 0}}, "there is no resource with the handle 0"},
        {{{"handle", -4}}, "there is no resource with the handle -4"},
        {{{"handle", 99}}, "there is no resource with the handle 99"},
        {{{"handle", 2}}, "the resource with the handle 2 is a menu, not an image"},
        {{{"handle", 18446744073709551615u}},
         "invalid value: integer `18446744073709551615`, expected an integer between -9223372036854775808 and "
         "9223372036854775807"},
    };
    for (const auto& [args, reason] : cases) {
        EXPECT_EQ(rejected(call("image.size", args)), "invalid args `handle` for command `image.size`: " + reason);
    }
    // A closed handle gets a different message from one that never existed, so released numbers
    // have to stay recognisable. Closing twice is an error, not a silent success.
    EXPECT_EQ(ok(call("resources.close", {{"handle", 1}})), nullptr);
    EXPECT_EQ(rejected(call("image.rgba", {{"handle", 1}})),
              "invalid args `handle` for command `image.rgba`: the resource with the handle 1 has been released");
    EXPECT_EQ(rejected(call("resources.close", {{"handle", 1}})),
              "invalid args `handle` for command `resources.close`: the resource with the handle 1 has been released");
}

}  // namespace
}  // namespace dorvatak
