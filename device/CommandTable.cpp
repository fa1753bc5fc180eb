/*
 * Holds the description of every numbered command and runs a command by its code. A row is built
 * at compile time from Write, Read or Special and refined by chained setters, each of which
 * returns a changed copy. Run looks the row up and calls its handler with the row itself, so one
 * handler can serve many codes that differ only in data. Compile-time checks tie each code to its
 * place in the table and keep payload and copy positions in range, which the code that uses the
 * rows does not test again. The table is constant, so lookups share no changing state.
 */
#include "device/CommandTable.h"

#include <algorithm>
#include <array>

#include "device/CallerBufferCommands.h"
#include "device/CommandStatus.h"
#include "device/CommonCommand.h"
#include "device/PassThroughCommand.h"
#include "device/TextCallbackCommand.h"
#include "device/TransferCommands.h"

namespace krm {
namespace {

// Starts a row from the defaults: header value 0, target taken from B[184], no payload, an empty
// answer and 5000 ms. Send and Copy append, and the order of Send calls is the order in the
// message: code 60 sends B[1..2] and then B[4..19], 18 bytes in all, leaving out B[3]. A row has
// room for two Send, four Copy and four Zero calls; one more indexes past its array and fails to
// compile, because the rows are constant expressions.
constexpr CommandRow Write(int code, uint16_t opcode) {
    CommandRow row;
    row.code = code;
    row.kind = kKindWrite;
    row.opcode = opcode;
    // A later By replaces this handler, as codes 37, 106 and 120 do, while the rest of the row
    // stays available to the new one.
    row.handler = RunCommonCommand;
    return row;
}

// Differs from Write only in the kind. Many pairs share an opcode, such as codes 3 and 4 with
// 0x0002, so the kind alone tells setting from getting there. The expected answer kind follows
// from it, being the request kind plus one.
constexpr CommandRow Read(int code, uint16_t opcode) {
    CommandRow row = Write(code, opcode);
    row.kind = kKindRead;
    return row;
}

// A command that builds its messages itself.
constexpr CommandRow Special(int code, RowHandler handler) {
    // Kind, opcode and answer length keep their defaults here and do not describe the messages
    // these commands exchange. Setters can still add what a handler reads from its row, as code
    // 166 does with its 60000 ms time-out.
    CommandRow row;
    row.code = code;
    row.handler = handler;
    return row;
}

// Runs a handler that needs no row.
template <CommandHandler Handler>
int Plain(const CommandRow&, CDeviceChannel* channel, CommandBlock* block) {
    // The handler is a template argument because RowHandler is a bare function pointer and cannot
    // carry a captured one. Each use, such as Plain<WriteComponent>, becomes a separate function
    // with the signature the table needs, and the row is dropped on the way.
    return Handler(channel, block);
}

// clang-format off
constexpr std::array<CommandRow, CommandTable::kCodeCount> kRows{{
    Read(0, 0x0000).WithValue().Send(1, 3).Answer(3).Copy(0, 2, 4),
    Write(1, 0x0001).WithValue(),
    Read(2, 0x0001).ValueTo(0),
    Write(3, 0x0002).WithValue(),
    Read(4, 0x0002).ValueTo(0),
    Write(5, 0x0018).Send(0, 3),
    Read(6, 0x0018).Answer(4).Copy(0, 3, 0),
    Write(7, 0x0003).WithValue(),
    Write(8, 0x0019),
    Write(9, 0x0004).WithValue().Timeout(60000),
    Read(10, 0x0005).Answer(76).Copy(0, 39, 0).Copy(40, 43, 41).Copy(44, 59, 46).Copy(60, 75, 63)
        .Zero(40).Zero(45).Zero(62).Zero(79),
    Read(11, 0x0006).WithValue().Answer(16).Copy(0, 15, 4).Zero(20),
    Read(12, 0x0007).Answer(8).Copy(0, 7, 0),
    Read(13, 0x0008).Answer(1).Copy(0, 0, 0),
    Read(14, 0x0009).WithValue().Answer(1).Copy(0, 0, 1),
    Write(15, 0x000A).WithValue(),
    Read(16, 0x000A).ValueTo(0),
    Write(17, 0x000B).WithValue().Send(1, 2),
    Read(18, 0x000B).WithValue().Send(1, 1).Answer(2).Copy(0, 1, 1),
    Write(19, 0x000C).WithValue().Send(1, 1),
    Write(20, 0x000D).WithValue(),
    Read(21, 0x000D).ValueTo(0),
    Write(22, 0x000E).WithValue().Send(1, 1),
    Write(23, 0x000F).Send(0, 0),
    Read(24, 0x000F).Answer(1).Copy(0, 0, 0),
    Write(25, 0x0010).WithValue(),
    Read(26, 0x0010).ValueTo(0),
    Write(27, 0x0011).WithValue(),
    Read(28, 0x0011).ValueTo(0),
    Write(29, 0x0012).WithValue(),
    Read(30, 0x0012).ValueTo(0),
    Write(31, 0x0013).WithValue().Send(1, 1),
    Read(32, 0x0013).WithValue().Answer(1).Copy(0, 0, 1),
    Write(33, 0x0014).WithValue(),
    Read(34, 0x0014).ValueTo(0),
    Write(35, 0x0015).WithValue(),
    Read(36, 0x0015).ValueTo(0),
    Write(37, 0x0016).WithValue().By(SetTextCallback),
    Read(38, 0x0016).ValueTo(0),
    Write(39, 0x0017).WithValue().Send(2, 3),
    Read(40, 0x0017).WithValue().Answer(2).Copy(0, 1, 2),
    Write(41, 0x001A).WithValue(),
    Read(42, 0x001A).ValueTo(0),
    Write(43, 0x001B).WithValue().Send(1, 181),
    Read(44, 0x001B).WithValue().Answer(181).Copy(0, 180, 1),
    Write(45, 0x001C).Send(0, 19),
    Read(46, 0x001C).Answer(20).Copy(0, 19, 0).Zero(20),
    Write(47, 0x001D).Send(0, 1),
    Read(48, 0x001D).Answer(2).Copy(0, 1, 0),
    Write(49, 0x0100),
    Write(50, 0x0101).WithValue(),
    Read(51, 0x0101).ValueTo(0),
    Write(52, 0x0102).WithValue().Send(2, 3),
    Read(53, 0x0102).WithValue().Answer(2).Copy(0, 1, 2),
    Write(54, 0x0103).WithValue().Send(2, 3),
    Read(55, 0x0103).WithValue().Answer(2).Copy(0, 1, 2),
    Write(56, 0x0104).WithValue().Send(1, 1),
    Read(57, 0x0104).WithValue().Answer(1).Copy(0, 0, 1),
    Write(58, 0x0105).WithValue().Send(2, 3),
    Read(59, 0x0105).WithValue().Answer(2).Copy(0, 1, 2),
    Write(60, 0x0106).WithValue().Send(1, 2).Send(4, 19),
    Read(61, 0x0106).WithValue().Send(1, 1).Answer(18).Copy(0, 1, 1).Copy(2, 17, 4),
    Write(62, 0x0107).WithValue().Send(1, 1),
    Read(63, 0x0107).WithValue().Answer(1).Copy(0, 0, 1),
    Write(64, 0x0108).WithValue().Send(1, 1),
    Read(65, 0x0108).WithValue().Answer(1).Copy(0, 0, 1),
    Write(66, 0x0109).WithValue().Send(1, 1),
    Read(67, 0x0109).WithValue().Answer(1).Copy(0, 0, 1),
    Write(68, 0x010A).WithValue(),
    Read(69, 0x010A).ValueTo(0),
    Write(70, 0x0113).WithValue().Send(1, 2).Send(4, 19),
    Read(71, 0x0113).WithValue().Send(1, 1).Answer(18).Copy(0, 1, 1).Copy(2, 17, 4),
    Write(72, 0x010B).WithValue(),
    Read(73, 0x010B).ValueTo(0),
    Write(74, 0x010C).Send(0, 1),
    Read(75, 0x010C).Answer(2).Copy(0, 1, 0),
    Write(76, 0x010D).WithValue(),
    Read(77, 0x010D).ValueTo(0),
    Write(78, 0x010E).WithValue(),
    Read(79, 0x010E).ValueTo(0),
    Write(80, 0x010F).WithValue(),
    Read(81, 0x010F).ValueTo(0),
    Write(82, 0x0110).WithValue(),
    Read(83, 0x0110).ValueTo(0),
    Write(84, 0x0111).WithValue(),
    Read(85, 0x0111).ValueTo(0),
    Write(86, 0x0112).WithValue(),
    Read(87, 0x0112).ValueTo(0),
    Write(88, 0x0114).WithValue().NoTarget(),
    Read(89, 0x0114).ValueTo(0),
    Write(90, 0x0115).WithValue().NoTarget(),
    Read(91, 0x0115).ValueTo(0),
    Write(92, 0x0116).WithValue().NoTarget(),
    Read(93, 0x0116).ValueTo(0),
    Write(94, 0x0117).WithValue().NoTarget(),
    Read(95, 0x0117).ValueTo(0),
    Write(96, 0x0118).WithValue().NoTarget().Send(1, 1),
    Read(97, 0x0118).WithValue().Answer(1).Copy(0, 0, 1),
    Write(98, 0x0119).WithValue().Send(1, 181),
    Read(99, 0x0119).WithValue().Answer(181).Copy(0, 180, 1),
    Write(100, 0x011A).WithValue().Send(1, 1),
    Read(101, 0x011A).WithValue().Answer(1).Copy(0, 0, 1),
    Read(102, 0x0200).WithValue().Answer(2).Copy(0, 1, 2),
    Read(103, 0x0201).WithValue().Answer(2).Copy(0, 1, 2),
    Read(104, 0x0202).ValueTo(0),
    Read(105, 0x0203).WithValue().Answer(1).Copy(0, 0, 1),
    Read(106, 0x0204).WithValue().Answer(1024).IntoBuffer(0, 1024).By(ReadIntoBuffer),
    Read(107, 0x0205).WithValue().Answer(1024).IntoBuffer(0, 1024).By(ReadIntoBuffer),
    Read(108, 0x0206).WithValue().Answer(2).Copy(0, 1, 2),
    Read(109, 0x0207).NoTarget().Answer(5).Copy(0, 4, 0),
    Read(110, 0x0300).Answer(4).Copy(0, 3, 0),
    Read(111, 0x0301).Send(0, 3).Answer(180).Copy(4, 179, 4).Zero(180),
    Write(112, 0x0303).WithValue().Send(1, 1),
    Read(113, 0x0303).WithValue().Answer(1).Copy(0, 0, 1),
    Write(114, 0x0302).Timeout(60000),
    Write(115, 0x0400).WithValue(),
    Read(116, 0x0401).Answer(1).Copy(0, 0, 0),
    Read(117, 0x0402).Answer(59).ValueTo(0).Copy(0, 0, 1).IntoBuffer(1, 58).By(ReadIntoBuffer),
    Read(118, 0x0700).Answer(160).Copy(0, 105, 0).Copy(106, 113, 108),
    Write(119, 0x0701).WithValue().Timeout(60000),
    Write(120, 0x0800).WithValue().Send(4, 9).Timeout(120000).By(WriteAddressed),
    Read(121, 0x0800).WithValue().Send(4, 9).Timeout(30000).By(ReadAddressed),
    Write(122, 0x0801).WithValue().Send(1, 2),
    Read(123, 0x0801).WithValue().Send(1, 1).Answer(2).Copy(1, 1, 2),
    Write(124, 0x0802).WithValue().Send(4, 9).Timeout(120000).By(WriteAddressed),
    Read(125, 0x0802).WithValue().Send(4, 9).Timeout(30000).By(ReadAddressed),
    Write(126, 0x0803).WithValue().Send(1, 2),
    Read(127, 0x0803).WithValue().Send(1, 1).Answer(2).Copy(1, 1, 2),
    Write(128, 0x0804).WithValue().Send(4, 7),
    Write(129, 0x0805).WithValue().Send(1, 2).Send(4, 5),
    Special(130, RejectUnsupported),
    Write(131, 0x0807).Send(0, 15),
    Write(132, 0x0808).WithValue().Send(2, 3),
    Read(133, 0x0808).WithValue().Answer(2).Copy(0, 1, 2),
    Write(134, 0x0809).WithValue().Send(2, 3),
    Read(135, 0x0809).WithValue().Answer(2).Copy(0, 1, 2),
    Write(136, 0x080A).Send(0, 0),
    Read(137, 0x080A).Answer(1).Copy(0, 0, 0),
    Special(138, Plain<WriteComponent>),
    Write(139, 0x0A00),
    Write(140, 0x0A01).WithValue().Send(1, 16),
    Read(141, 0x0A01).WithValue().Answer(16).Copy(0, 15, 1).Zero(17),
    Write(142, 0x0A02).Send(0, 3),
    Read(143, 0x0A02).Answer(4).Copy(0, 3, 0),
    Write(144, 0x0A03).WithValue().Send(1, 3),
    Read(145, 0x0A03).WithValue().Send(1, 1).Answer(3).Copy(1, 2, 2),
    Write(146, 0x0A04).WithValue().Send(2, 3),
    Read(147, 0x0A04).WithValue().Answer(2).Copy(0, 1, 2),
    Read(148, 0x0A05).Answer(16).Copy(0, 9, 0).Copy(10, 15, 11),
    Write(149, 0x0B00).Send(0, 1),
    Write(150, 0x0B01).WithValue().Send(1, 3),
    Write(151, 0x0B02).WithValue().Send(1, 2).Send(4, 7),
    Write(152, 0x0B03).WithValue().Send(1, 3),
    Read(153, 0x0B03).WithValue().Send(1, 1).Answer(3).Copy(1, 2, 2),
    Write(154, 0x0B04).WithValue().Answer(1).Copy(0, 0, 1).Timeout(20000),
    Write(155, 0x0B05).WithValue().Answer(1).Copy(0, 0, 1).Timeout(20000),
    Write(156, 0x0B06).WithValue(),
    Read(157, 0x0B06).ValueTo(1),
    Read(158, 0x0B07).ValueTo(0),
    Write(159, 0x0D00).WithValue().Send(1, 1),
    Read(160, 0x0D00).WithValue().Answer(1).Copy(0, 0, 1),
    Special(161, Plain<WriteSubFile>),
    Special(162, Plain<WriteItem0E00>),
    Special(163, Plain<ReadItem0E00>),
    Special(164, Plain<WriteItem0E01>),
    Special(165, Plain<ReadItem0E01>),
    Special(166, PassThrough).Timeout(60000),
}};
// clang-format on

// Every position a row names lies inside the block and inside the answer it expects.
constexpr bool IsWellFormed(const CommandRow& row) {
    for (size_t i = 0; i < row.payloadSpans; ++i) {
        // Position and count are bytes added as int, so the sum cannot wrap. Code 43 sends
        // B[1..181], which is 1 + 181 = 182 and within the block's 188 bytes. ExchangeRow slices
        // the block with these numbers unchecked.
        if (row.payload[i].at + row.payload[i].count > CommandBlock::kSize) {
            return false;
        }
    }
    for (size_t i = 0; i < row.resultCount; ++i) {
        const ResultCopy& copy = row.results[i];
        // A copy has to fit at both ends. Code 44 reads 0 + 181 = 181 of 181 answer bytes and
        // writes up to 1 + 181 = 182 of 188 block bytes. When an answer length is changed, the
        // copies that read from it must still fit, or the build stops here.
        if (copy.from + copy.count > row.answerLength ||
            copy.to + copy.count > CommandBlock::kSize) {
            return false;
        }
    }
    // Code 117 uses its answer to the last byte: R[0] goes to the block and 58 bytes from R[1] to
    // the buffer, so 1 + 58 = 59. Rows without a buffer pass as 0 + 0. Codes 121 and 125 also pass
    // with an answer length of 0, since ReadAddressed works theirs out from n at run time.
    if (row.toBuffer.from + row.toBuffer.count > row.answerLength) {
        return false;
    }
    // The block size is cast to int because valueTo is -1 when unused. Compared as size_t, that -1
    // would become a huge number and reject each row that stores no value byte.
    return row.valueTo < static_cast<int>(CommandBlock::kSize);
}

constexpr bool AllRowsWellFormed() {
    for (size_t i = 0; i < kRows.size(); ++i) {
        // Requiring code and index to agree catches a row that is missing, repeated or out of
        // order. Leaving out a row moves the later ones down by one and leaves a default row with
        // code -1 at the end, so the comparison fails either way. A new command therefore goes at
        // the end, with CommandTable::kCodeCount raised to match.
        if (kRows[i].code != static_cast<int>(i) || !IsWellFormed(kRows[i])) {
            return false;
        }
    }
    return true;
}

// Breaking a rule above stops the build, so a wrong position does not surface as a stray copy
// while talking to a device.
static_assert(AllRowsWellFormed());

}  // namespace

std::span<const CommandRow> CommandTable::Rows() {
    // The view refers to a constant with static lifetime, so it stays valid for the whole run of
    // the program.
    return kRows;
}

const CommandRow* CommandTable::Find(int code) {
    // Searching by code means that negative and too large numbers need no range test: they match
    // no row and give null. The codes are unique, so the first match is the only one, and the
    // returned pointer refers to the table itself and must not be freed.
    const auto found = std::find_if(kRows.begin(), kRows.end(),
                                    [code](const CommandRow& row) { return row.code == code; });
    return found == kRows.end() ? nullptr : &*found;
}

int CommandTable::Run(int code, CDeviceChannel* channel, CommandBlock* block) {
    const CommandRow* row = Find(code);
    // An unknown code returns -5 without touching the channel or the block. For a known one both
    // pointers are passed on as they are, so checking them for null is left to the handler. The
    // handler pointer is called without a test because Write, Read and Special each set one.
    return row == nullptr ? kStatusUnsupported : row->handler(*row, channel, block);
}

}  // namespace krm
