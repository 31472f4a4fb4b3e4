-- SPDX-License-Identifier: BSD-2-Clause
-- An interface that changes the filter's command variables through the
-- video output while the clip plays: a strength outside its rule (refused),
-- then a strength, a mode and a smoothing window that are taken.
local function wait_for_vout()
    for _ = 1, 500 do
        local vout = vlc.object.vout()
        if vout ~= nil then return vout end
        vlc.misc.mwait(vlc.misc.mdate() + 10000)
    end
    return nil
end

local vout = wait_for_vout()
if vout == nil then
    vlc.msg.err("zanfor test: no video output")
    return
end
vlc.var.set(vout, "zanfor-strength", 11)
vlc.var.set(vout, "zanfor-strength", 9)
vlc.var.set(vout, "zanfor-mode", "dark-curve")
vlc.var.set(vout, "zanfor-smooth", 4)
vlc.msg.info("zanfor test: settings changed")
