-- wrk script for vireel-server: every request POSTs a different replay file to /api/games.
-- Each base game becomes many files by changing log bytes past the game's end (same game, same
-- score, new content hash). Environment: GAMES (folder of game*.dat), GAME_COUNT, TOKENS (one
-- token a line, one per wrk thread).
local threads = {}
local next_id = 0

function setup(thread)
   thread:set("id", next_id)
   next_id = next_id + 1
   table.insert(threads, thread)
end

function init(args)
   local folder = os.getenv("GAMES")
   local count = tonumber(os.getenv("GAME_COUNT"))
   games = {}
   for n = 0, count - 1 do
      local f = assert(io.open(folder .. "/game" .. n .. ".dat", "rb"))
      games[n + 1] = f:read("*a")
      f:close()
   end
   local tokens = {}
   for line in io.lines(os.getenv("TOKENS")) do table.insert(tokens, line) end
   token = tokens[(id % #tokens) + 1]
   serial = 0
   created, duplicate, other = 0, 0, 0
end

function request()
   serial = serial + 1
   local game = games[(serial % #games) + 1]
   local variant = math.floor(serial / #games)
   -- Bytes 35996..35999 of the log (1-based 35997..36000): this thread's id and run (PHASE), and
   -- its serial.
   local tail = string.char((id + 16 * (tonumber(os.getenv("PHASE")) or 0)) % 256, math.floor(variant / 65536) % 256, math.floor(variant / 256) % 256, variant % 256)
   local body = game:sub(1, 35996) .. tail .. game:sub(36001)
   return wrk.format("POST", "/api/games", {["Authorization"] = "Bearer " .. token,
                                           ["Content-Type"] = "application/octet-stream"}, body)
end

function response(status, headers, body)
   if status == 201 then created = created + 1
   elseif status == 200 then duplicate = duplicate + 1
   else other = other + 1 end
end

function done(summary, latency, requests)
   local c, d, o = 0, 0, 0
   for _, t in ipairs(threads) do
      c = c + t:get("created"); d = d + t:get("duplicate"); o = o + t:get("other")
   end
   io.write(string.format("created %d duplicate %d other %d seconds %.2f\n", c, d, o,
                          summary.duration / 1e6))
end
