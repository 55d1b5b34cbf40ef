-- wrk script for vireel-server: every request POSTs a different game to /api/games.
-- Each base game becomes many games of the same score: Z and X together on a set of its free
-- entries (game*.free, from the replay maker), the set made of this thread, the run and a
-- serial. Environment: GAMES (folder of game*.dat), GAME_COUNT, TOKENS (one token a line, one
-- per wrk thread), PHASE.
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
   games, free = {}, {}
   for n = 0, count - 1 do
      local f = assert(io.open(folder .. "/game" .. n .. ".dat", "rb"))
      games[n + 1] = f:read("*a")
      f:close()
      local entries = {}
      for line in io.lines(folder .. "/game" .. n .. ".free") do table.insert(entries, tonumber(line)) end
      free[n + 1] = entries
   end
   local tokens = {}
   for line in io.lines(os.getenv("TOKENS")) do table.insert(tokens, line) end
   token = tokens[(id % #tokens) + 1]
   serial = 0
   created, duplicate, other = 0, 0, 0
end

function request()
   serial = serial + 1
   local index = (serial % #games) + 1
   -- The set: 4 bits of the thread, 4 of the run, 12 of the serial.
   local mark = (((tonumber(os.getenv("PHASE")) or 0) % 16) * 16 + id % 16) * 4096 + math.floor(serial / #games) % 4096
   local bytes = {}
   for k, entry in ipairs(free[index]) do
      if math.floor(mark / 2 ^ (k - 1)) % 2 == 1 then bytes[entry] = true end
   end
   local parts, from = {}, 1
   for _, entry in ipairs(free[index]) do
      if bytes[entry] then
         table.insert(parts, games[index]:sub(from, entry))
         table.insert(parts, "0")  -- "0" is 0x30: Z and X
         from = entry + 2
      end
   end
   table.insert(parts, games[index]:sub(from))
   local body = table.concat(parts)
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
