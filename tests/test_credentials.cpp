// The credentials of the score file's first line and the characters the
// per-frame clean-up replaces.
#include "scores_support.h"

#include "scores/credentials.h"

#include <gtest/gtest.h>

namespace {

TEST_F(ScoreRecords, CredentialsLoseTheSeventeenCharactersOnly)
{
    LoginName = "a*b\"c'd-e+f&g?h{i}j[k]l~m#n\\o/p:q;r| s";
    LoginPassword = "a:b|c/d";
    CleanCredentials();
    EXPECT_EQ(LoginName, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r| s");
    EXPECT_EQ(LoginPassword, "a_b|c_d");
}

} // namespace
