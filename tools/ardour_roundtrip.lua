-- Run by tools/ardour_roundtrip.sh through ardour7-lua, once to build and save a session, once
-- (in a new process) to reopen it. Arguments: "build" or "check", the session folder, the file the
-- parameter values go to, one line per track and parameter.

local mode, folder, dumpFile = arg[1], arg[2], arg[3]
local sessionName = "roundtrip"

local plugins = {
	{ name = "Wistrel FX", preset = "Gentle Caress" },
	{ name = "Zelvik FX", preset = "Mesk Fiction" },
	{ name = "Gorvel FX", preset = "Ghost Flute" },
	{ name = "Hollvane Chain", preset = "Plum in a Bottle" },
}
local scenarios = { "untouched", "params", "preset+params", "random1", "random2", "random3" }
local layouts = { stereo = 2, mono = 1 }

-- Lets the engine run, so queued parameter changes travel both ways.
local function settle (seconds)
	for _ = 1, seconds * 10 do ARDOUR.LuaAPI.usleep (100000) end
end

-- The same numbers on every run: a small linear congruential generator.
local function randomValues (seed)
	local state = seed
	return function ()
		state = (state * 1103515245 + 12345) % 2147483648
		return state / 2147483648
	end
end

-- A toggle or choice takes only its steps, as the host's own controls give it.
local function onStep (plugin, index, value)
	local _, t = plugin:get_parameter_descriptor (index, ARDOUR.ParameterDescriptor ())
	local d = t[2]
	if d.toggled then return value >= 0.5 and 1 or 0 end
	if d.step >= 0.01 then return math.floor (value / d.step + 0.5) * d.step end
	return value
end

local function firstPlugin (route)
	local proc = route:nth_plugin (0)
	if proc:isnil () then return nil end
	return proc
end

local function dump ()
	local out = assert (io.open (dumpFile, "w"))
	for route in Session:get_routes ():iter () do
		local proc = firstPlugin (route)
		if proc then
			local plugin = proc:to_insert ():plugin (0)
			for i = 0, plugin:parameter_count () - 1 do
				local value = ARDOUR.LuaAPI.get_processor_param (proc, i, true)
				out:write (string.format ("%s | %s | %.9g\n", route:name (), plugin:parameter_label (i), value))
			end
		end
	end
	out:close ()
end

local function build ()
	ARDOUR.config ():set_hide_dummy_backend (false)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	backend:set_device_name ("Silence")
	assert (create_session (folder, sessionName, 48000), "cannot create the session")

	for _, p in ipairs (plugins) do
		for _, scenario in ipairs (scenarios) do
			for layout, channels in pairs (layouts) do
				local name = p.name .. " " .. scenario .. " " .. layout
				local track = Session:new_audio_track (channels, channels, nil, 1, name,
					ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
				-- With strict I/O a mono track hands the plug-in a mono bus with two channels.
				track:set_strict_io (false)
				local proc = ARDOUR.LuaAPI.new_plugin (Session, p.name, ARDOUR.PluginType.VST3, "")
				assert (not proc:isnil (), "no plug-in " .. p.name)
				track:add_processor_by_index (proc, 0, nil, true)
				local plugin = proc:to_insert ():plugin (0)

				if scenario == "preset+params" then
					local preset = plugin:preset_by_label (p.preset)
					assert (preset and plugin:load_preset (preset), "no preset " .. p.preset)
					settle (1)
				end
				if scenario == "params" or scenario == "preset+params" then
					local count = plugin:parameter_count ()
					for k = 0, 7 do
						ARDOUR.LuaAPI.set_processor_param (proc, (k * 7 + 1) % count, 0.0731 + 0.1113 * k)
					end
				end
				if string.sub (scenario, 1, 6) == "random" then
					local nextValue = randomValues (tonumber (string.sub (scenario, 7)))
					for i = 0, plugin:parameter_count () - 1 do
						ARDOUR.LuaAPI.set_processor_param (proc, i, onStep (plugin, i, nextValue ()))
					end
				end
			end
		end
	end

	settle (2)
	dump ()
	Session:save_state ("")
	close_session ()
end

local function check ()
	ARDOUR.config ():set_hide_dummy_backend (false)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	backend:set_device_name ("Silence")
	assert (load_session (folder, sessionName), "cannot open the session")
	settle (3)
	dump ()
	close_session ()
end

if mode == "build" then build () elseif mode == "check" then check () else error ("mode: build or check") end
