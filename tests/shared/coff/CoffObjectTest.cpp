#include <cstring>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffFixtures.h"

namespace {

std::unique_ptr<Coff> workedExample() {
  ReadResult read = readImage(workedExampleBytes());
  if (!read.coff)
    throw std::runtime_error("worked example unreadable: " + read.output);
  return std::move(read.coff);
}

std::string bytesOf(const filehdr& hdr) { return std::string(reinterpret_cast<const char*>(&hdr), sizeof hdr); }
std::string bytesOf(const opthdr& hdr) { return std::string(reinterpret_cast<const char*>(&hdr), sizeof hdr); }

void expectSameContents(const Coff& a, const Coff& b) {
  EXPECT_EQ(a.cFileName, b.cFileName);
  EXPECT_EQ(bytesOf(a.cFileHdr), bytesOf(b.cFileHdr));
  EXPECT_EQ(bytesOf(a.cOptHdr), bytesOf(b.cOptHdr));
  EXPECT_EQ(a.cScnNum, b.cScnNum);
  EXPECT_EQ(a.cScnHdr.size(), b.cScnHdr.size());
  EXPECT_EQ(a.cRawData.size(), b.cRawData.size());
  for (const auto& entry : a.cRawData) {
    const Data& other = b.cRawData.at(entry.first);
    ASSERT_EQ(entry.second.size(), other.size());
    if (other.size() != 0) {
      EXPECT_EQ(std::memcmp(entry.second.bytes(), other.bytes(), other.size()), 0);
    }
  }
  EXPECT_EQ(a.cRelocs, b.cRelocs);
  EXPECT_EQ(a.cLineInfo, b.cLineInfo);
  ASSERT_EQ(a.cSymTbl.size(), b.cSymTbl.size());
  if (!a.cSymTbl.empty()) {
    EXPECT_EQ(std::memcmp(a.cSymTbl.data(), b.cSymTbl.data(), a.cSymTbl.size() * sizeof(syment)), 0);
  }
  EXPECT_EQ(a.cAuxType, b.cAuxType);
  EXPECT_EQ(a.cStrTbl, b.cStrTbl);
}

TEST(CoffObject, NewObjectIsEmptyWithZeroHeaders) {
  Coff coff;
  EXPECT_EQ(bytesOf(coff.cFileHdr), std::string(20, '\0'));
  EXPECT_EQ(bytesOf(coff.cOptHdr), std::string(16, '\0'));
  EXPECT_TRUE(coff.cFileName.empty() && coff.cScnNum.empty() && coff.cSymTbl.empty() && coff.cStrTbl.empty());
}

TEST(CoffObject, CopiesShareNothing) {
  std::unique_ptr<Coff> source = workedExample();
  Coff copy(*source);
  expectSameContents(copy, *source);

  copy.cRawData[".text"].bytes()[0] = 0x7F;
  copy.cSymTbl[2].n_value = 99;
  copy.cStrTbl[4] = "changed";
  EXPECT_EQ(source->cRawData[".text"].bytes()[0], 0x01);
  EXPECT_EQ(uint32_t(source->cSymTbl[2].n_value), 0u);
  EXPECT_EQ(source->cStrTbl[4], "prog1.asm");

  Coff assigned;
  assigned = *source;
  source->cRawData[".text"].bytes()[1] = 0x7F;
  source->cRelocs[".text"].clear();
  EXPECT_EQ(assigned.cRawData[".text"].bytes()[1], 0x02);
  EXPECT_EQ(assigned.cRelocs[".text"].size(), 2u);
}

TEST(CoffObject, AssignmentReplacesEverythingAndSelfAssignmentKeepsIt) {
  std::unique_ptr<Coff> larger = workedExample();
  Coff smaller;
  smaller.cFileName = "small.o";
  smaller.cScnNum[1] = "only";
  *larger = smaller;
  expectSameContents(*larger, smaller);
  EXPECT_TRUE(larger->cRawData.empty() && larger->cSymTbl.empty() && larger->cStrTbl.empty());

  std::unique_ptr<Coff> coff = workedExample();
  Coff before(*coff);
  Coff& self = *coff;
  *coff = self;
  expectSameContents(*coff, before);
}

TEST(CoffObject, SubscriptLookUpOfAnAbsentSectionAddsAnEmptyEntryOnly) {
  std::unique_ptr<Coff> coff = workedExample();
  EXPECT_EQ((*coff).cRawData["absent"].size(), 0u);
  EXPECT_EQ(coff->cRawData.count("absent"), 1u);
  EXPECT_EQ(coff->cScnNum.size(), 2u);
  EXPECT_EQ(coff->cScnHdr.count("absent"), 0u);
}

} // namespace
