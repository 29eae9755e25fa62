<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="fuzz"
   solutionName="incumbent"
   solutionIndex="-1"
   objectiveValue="3"
   solutionTypeValue="3"
   solutionTypeString="primal"
   solutionStatusValue="101"
   solutionStatusString="integer optimal solution"
   solutionMethodString="mip"
   primalFeasible="1"
   dualFeasible="1"
   MIPNodes="0"
   MIPIterations="0"
   writeLevel="1"/>
 <quality
   epInt="1.0000000000000001e-05"
   epRHS="9.9999999999999995e-07"
   maxIntInfeas="0"
   maxPrimalInfeas="0"
   maxX="2"
   maxSlack="2"/>
 <linearConstraints>
  <constraint name="r1" index="0" slack="2"/>
  <constraint name="r2" index="1" slack="0"/>
  <constraint name="r3" index="2" slack="0"/>
 </linearConstraints>
 <variables>
  <variable name="x1" index="0" value="0"/>
  <variable name="x2" index="1" value="2"/>
  <variable name="x3" index="2" value="1"/>
  <variable name="x4" index="3" value="0"/>
 </variables>
 <objectiveValues>
  <objective index="0" name="" value="3"/>
 </objectiveValues>
</ZELVOSolution>
